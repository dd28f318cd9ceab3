/*
 * Checks the settings for sheet and MIDI export, which live in one struct as two separate halves,
 * and the overrides that can be laid over the sheet half. The tests build settings, change single
 * members and then look at the note ranges or comparison results derived from them. A change in
 * one half must not show up in the other.
 */
#include <gtest/gtest.h>

#include <functional>

#include "model/settings/ExportSettings.h"
#include "model/settings/SheetOverrides.h"

TEST(NoteRangeSettings, TotalShiftCombinesOctavesAndSemitones) {
  // An octave counts as twelve semitones and the signs are kept: -1 * 12 + 5 = -7, and 2 * 12 - 11
  // = 13.
  NoteRangeSettings range;
  range.octave_shift = -1;
  range.semitone_shift = 5;
  EXPECT_EQ(range.TotalShift(), -7);
  range.octave_shift = 2;
  range.semitone_shift = -11;
  EXPECT_EQ(range.TotalShift(), 13);
}

TEST(ExportSettings, NoteRangesComeFromTheirOwnHalf) {
  ExportSettings s;
  s.lowest_note_idx = 10;
  s.highest_note_idx = 60;
  s.octave_shift = 1;
  s.remove_notes_outside_range = true;
  s.midi_semitone_shift = -3;

  NoteRangeSettings sheet = s.SheetNoteRange();
  EXPECT_EQ(sheet.lowest_note_idx, 10);
  EXPECT_EQ(sheet.highest_note_idx, 60);
  EXPECT_EQ(sheet.octave_shift, 1);
  EXPECT_EQ(sheet.semitone_shift, 0);
  EXPECT_TRUE(sheet.remove_notes_outside_range);

  NoteRangeSettings midi = s.MidiNoteRange();
  // The sheet limits were set to 10 and 60, so reading the defaults 0 and 87 here shows that
  // nothing leaks across.
  EXPECT_EQ(midi.lowest_note_idx, 0);
  EXPECT_EQ(midi.highest_note_idx, 87);
  EXPECT_EQ(midi.octave_shift, 0);
  EXPECT_EQ(midi.semitone_shift, -3);
  EXPECT_FALSE(midi.remove_notes_outside_range);
}

// Every member belongs to exactly one half: changing it must be seen by that half's
// comparison and by no other.
TEST(ExportSettings, EachMemberIsComparedInItsOwnHalfOnly) {
  using Change = std::function<void(ExportSettings&)>;
  // Each entry moves one member off its default value. A new member needs an entry in the list of
  // its half, or a comparison that leaves it out goes unnoticed. The position in the list is the
  // number printed on failure.
  const std::vector<Change> sheet_changes = {
      [](ExportSettings& s) { s.octave_shift = 1; },
      [](ExportSettings& s) { s.semitone_shift = 1; },
      [](ExportSettings& s) { s.lowest_note_idx = 1; },
      [](ExportSettings& s) { s.highest_note_idx = 80; },
      [](ExportSettings& s) { s.remove_notes_outside_range = true; },
      [](ExportSettings& s) { s.midi_program = 2; },
      [](ExportSettings& s) { s.instrument = "Piano "; },
      [](ExportSettings& s) { s.treble_clef_start_key_idx = -1; },
      [](ExportSettings& s) { s.assign_clef_by_track = true; },
      [](ExportSettings& s) { s.staff_by_group[2] = 1; },
      [](ExportSettings& s) { s.smallest_notes_per_quarter = 8; },
      [](ExportSettings& s) { s.tablature = true; },
      [](ExportSettings& s) { s.string_keys = {43}; },
      [](ExportSettings& s) { s.frets = 19; },
  };
  const std::vector<Change> midi_changes = {
      [](ExportSettings& s) { s.midi_octave_shift = 1; },
      [](ExportSettings& s) { s.midi_semitone_shift = 1; },
      [](ExportSettings& s) { s.midi_lowest_note_idx = 1; },
      [](ExportSettings& s) { s.midi_highest_note_idx = 80; },
      [](ExportSettings& s) { s.midi_remove_notes_outside_range = true; },
      [](ExportSettings& s) { s.midi_instrument = 5; },
      [](ExportSettings& s) { s.midi_tempo = 2; },
      [](ExportSettings& s) { s.midi_use_rounded_timing = true; },
      [](ExportSettings& s) { s.midi_use_constant_midi_volume = true; },
      [](ExportSettings& s) { s.midi_constant_volume = 100; },
  };
  const ExportSettings base;
  for (size_t i = 0; i < sheet_changes.size(); ++i) {
    // Starts again from the defaults, so a detected difference can come from this one member
    // alone.
    ExportSettings changed = base;
    sheet_changes[i](changed);
    EXPECT_FALSE(ExportSettings::SheetOptionsEqual(base, changed)) << "sheet member " << i;
    // Equal and Differ are both asked so that they cannot drift apart and give contradictory
    // answers.
    EXPECT_TRUE(ExportSettings::SheetOptionsDiffer(base, changed)) << "sheet member " << i;
    EXPECT_FALSE(ExportSettings::MidiOptionsDiffer(base, changed)) << "sheet member " << i;
  }
  for (size_t i = 0; i < midi_changes.size(); ++i) {
    ExportSettings changed = base;
    midi_changes[i](changed);
    EXPECT_TRUE(ExportSettings::MidiOptionsDiffer(base, changed)) << "MIDI member " << i;
    EXPECT_TRUE(ExportSettings::SheetOptionsEqual(base, changed)) << "MIDI member " << i;
  }
}

TEST(ExportSettings, StaffMapsCompareByContentNotInsertionOrder) {
  ExportSettings a, b;
  a.staff_by_group[1] = 0;
  a.staff_by_group[2] = 1;
  b.staff_by_group[2] = 1;
  b.staff_by_group[1] = 0;
  EXPECT_TRUE(ExportSettings::SheetOptionsEqual(a, b));
  b.staff_by_group[2] = 3;
  EXPECT_FALSE(ExportSettings::SheetOptionsEqual(a, b));

  // The order of the strings carries meaning, unlike the insertion order of the map: the same
  // three keys with two swapped count as a change.
  ExportSettings c, d;
  c.string_keys = {43, 38, 34};
  d.string_keys = {43, 34, 38};
  EXPECT_TRUE(ExportSettings::SheetOptionsDiffer(c, d));
}

TEST(SheetOverrides, LastValueOfEachListWins) {
  ExportSettings settings;
  SheetOverrides overrides;
  // Each override is a list of given values: an empty one means not given, and with 5 then 12 the
  // 12 is applied.
  overrides.lowest_note_idx = {5, 12};
  overrides.remove_notes_outside_range = {true, false};
  // 88 is one past the highest key index 87 and must be passed on unchanged.
  overrides.treble_clef_start_key_idx = {88};
  settings.highest_note_idx = 70;
  settings.remove_notes_outside_range = true;
  settings.midi_lowest_note_idx = 3;

  overrides.ApplyTo(settings);
  EXPECT_EQ(settings.lowest_note_idx, 12);
  EXPECT_EQ(settings.highest_note_idx, 70);  // empty list: untouched
  EXPECT_FALSE(settings.remove_notes_outside_range);
  EXPECT_EQ(settings.treble_clef_start_key_idx, 88);
  EXPECT_EQ(settings.midi_lowest_note_idx, 3);  // the MIDI half is never touched
}

TEST(SheetOverrides, EmptyListsChangeNothing) {
  ExportSettings settings;
  // Values other than the defaults, so that an ApplyTo that reset members would be caught.
  settings.instrument = "Guitar";
  settings.staff_by_group[3] = 1;
  const ExportSettings before = settings;
  SheetOverrides().ApplyTo(settings);
  EXPECT_TRUE(ExportSettings::SheetOptionsEqual(before, settings));
  EXPECT_FALSE(ExportSettings::MidiOptionsDiffer(before, settings));
}
