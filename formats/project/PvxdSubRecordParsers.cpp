/*
 * Each reader resets its target, opens a walk over the bytes and gives it a lambda that picks the
 * member for a tag. The walk drives the loop: it decodes a header, the lambda stores the payload
 * and returns where the next field starts. Fields may therefore come in any order, and a scalar
 * tag that comes twice keeps its last value of the right width. ReadSheetSettings hands each clef
 * map entry to ReadClefMapEntry, whose result reaches the caller through the outer walk.
 */
#include "formats/project/PvxdSubRecordParsers.h"

#include "formats/project/QuietFieldWalk.h"

bool ReadSheetSettings(PvxdSheetSettings& settings, const TaggedBytes& bytes) {
  settings = PvxdSheetSettings();
  QuietFieldWalk walk(bytes);
  return walk.Run([&](const TaggedFieldView& field) -> int32_t {
    switch (field.tag) {
      // The member's type sets the width accepted: an int32_t takes a payload of 4 bytes only. Any
      // other length leaves the default in place and does not make the result false.
      case 1: return walk.Scalar(field, settings.octave_shift);
      case 2: return walk.Scalar(field, settings.semitone_shift);
      case 3: return walk.Scalar(field, settings.lowest_note_idx);
      case 4: return walk.Scalar(field, settings.highest_note_idx);
      case 5: return walk.Scalar(field, settings.remove_notes_outside_range);
      case 6: return walk.Text(field, settings.instrument);
      case 7: return walk.Scalar(field, settings.treble_clef_start_key_idx);
      case 8:
        return walk.List(field, [&](const TaggedBytes& entry) {
          // Appended before it is read, so a damaged entry stays in the map with what could be
          // read of it, and the entries after it are still tried. A second field with tag 8 adds
          // to the map instead of replacing it.
          settings.clef_map.emplace_back();
          return ReadClefMapEntry(settings.clef_map.back(), entry);
        });
      case 9: return walk.Scalar(field, settings.smallest_notes_per_quarter);
      case 10: return walk.Scalar(field, settings.assign_clef_by_track);
      case 11: return walk.Scalar(field, settings.tablature);
      case 12: return walk.Scalar(field, settings.frets);
      case 13: return walk.Vector(field, settings.string_keys);
      case 14: return walk.Scalar(field, settings.midi_program);
      // A tag not known here, such as 15, is stepped over and still counts as complete.
      default: return walk.Skip(field);
    }
  });
}

bool ReadMidiSettings(PvxdMidiSettings& settings, const TaggedBytes& bytes) {
  settings = PvxdMidiSettings();
  QuietFieldWalk walk(bytes);
  return walk.Run([&](const TaggedFieldView& field) -> int32_t {
    switch (field.tag) {
      case 1: return walk.Scalar(field, settings.midi_octave_shift);
      case 2: return walk.Scalar(field, settings.midi_semitone_shift);
      case 3: return walk.Scalar(field, settings.midi_lowest_note_idx);
      case 4: return walk.Scalar(field, settings.midi_highest_note_idx);
      case 5: return walk.Scalar(field, settings.midi_remove_notes_outside_range);
      case 6: return walk.Scalar(field, settings.midi_instrument);
      case 7: return walk.Scalar(field, settings.midi_tempo);
      case 8: return walk.Scalar(field, settings.midi_use_rounded_timing);
      case 9: return walk.Scalar(field, settings.midi_use_constant_midi_volume);
      case 10: return walk.Scalar(field, settings.midi_constant_volume);
      default: return walk.Skip(field);
    }
  });
}

// Empty bytes count as complete and give group 0 on staff 0, the defaults.
bool ReadClefMapEntry(PvxdClefMapEntry& entry, const TaggedBytes& bytes) {
  entry = PvxdClefMapEntry();
  QuietFieldWalk walk(bytes);
  return walk.Run([&](const TaggedFieldView& field) -> int32_t {
    switch (field.tag) {
      case 1: return walk.Scalar(field, entry.group);
      case 2: return walk.Scalar(field, entry.staff);
      default: return walk.Skip(field);
    }
  });
}

// If the bytes end inside the field after the indices, the result is false, with note_indices
// filled and both times at their defaults.
bool ReadTripletGroup(PvxdTripletGroup& group, const TaggedBytes& bytes) {
  group = PvxdTripletGroup();
  QuietFieldWalk walk(bytes);
  return walk.Run([&](const TaggedFieldView& field) -> int32_t {
    switch (field.tag) {
      case 1: return walk.Vector(field, group.note_indices);
      case 2: return walk.Scalar(field, group.start_time);
      case 3: return walk.Scalar(field, group.stop_time);
      default: return walk.Skip(field);
    }
  });
}
