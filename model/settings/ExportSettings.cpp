/*
 * Limits export options to usable ranges, extracts the note-range part of each half, and compares
 * records half by half. The comparisons go through two member lists, SheetMembers and MidiMembers,
 * so a change in one half does not show up as a difference in the other.
 */
#include "model/settings/ExportSettings.h"

#include <algorithm>
#include <tuple>

namespace {

constexpr int32_t kHighestKey = 87;
// Beyond these no instrument has a use for a shift, and key arithmetic stays far from overflow.
constexpr int32_t kMaxOctaveShift = 8;
constexpr int32_t kMaxSemitoneShift = 88;
constexpr int32_t kMaxSmallestNotesPerQuarter = 64;
constexpr int32_t kMaxFrets = 36;
constexpr size_t kMaxStrings = 16;
constexpr int32_t kTrebleStaff = 0, kBassStaff = 1, kNoStaff = 3;

// Changes its arguments in place. Each end of the key range is clamped by itself; the two are not
// put in order relative to each other.
void ClampRange(int32_t& octave, int32_t& semitone, int32_t& lowest, int32_t& highest) {
  octave = std::clamp(octave, -kMaxOctaveShift, kMaxOctaveShift);
  semitone = std::clamp(semitone, -kMaxSemitoneShift, kMaxSemitoneShift);
  lowest = std::clamp(lowest, 0, kHighestKey);
  highest = std::clamp(highest, 0, kHighestKey);
}

}  // namespace

// Works on each member separately, and a second call changes nothing further.
void ExportSettings::ClampToRanges() {
  ClampRange(octave_shift, semitone_shift, lowest_note_idx, highest_note_idx);
  ClampRange(midi_octave_shift, midi_semitone_shift, midi_lowest_note_idx, midi_highest_note_idx);
  midi_program = std::clamp(midi_program, 1, 128);
  // -1 and 88 are the treble-only and bass-only settings.
  treble_clef_start_key_idx = std::clamp(treble_clef_start_key_idx, -1, kHighestKey + 1);
  // Staff codes are not a continuous range, so an unknown code such as 2 or 7 falls back to
  // treble; a plain clamp would keep 2 and turn 7 into 3.
  for (auto& entry : staff_by_group) {
    if (entry.second != kBassStaff && entry.second != kNoStaff) entry.second = kTrebleStaff;
  }
  smallest_notes_per_quarter = std::clamp(smallest_notes_per_quarter, 1, kMaxSmallestNotesPerQuarter);
  // Only shortens the list: strings after the sixteenth are dropped, and a shorter list keeps its
  // length.
  if (string_keys.size() > kMaxStrings) string_keys.resize(kMaxStrings);
  for (int32_t& key : string_keys) key = std::clamp(key, 0, kHighestKey);
  frets = std::clamp(frets, -1, kMaxFrets);
  midi_instrument = std::clamp(midi_instrument, 0, 127);
  midi_tempo = std::clamp(midi_tempo, 0, 2);
  midi_constant_volume = std::clamp(midi_constant_volume, 0, 127);
}

NoteRangeSettings ExportSettings::SheetNoteRange() const {
  // The values are matched by position, so their order must follow NoteRangeSettings.
  return {octave_shift, semitone_shift, lowest_note_idx, highest_note_idx,
          remove_notes_outside_range};
}

NoteRangeSettings ExportSettings::MidiNoteRange() const {
  return {midi_octave_shift, midi_semitone_shift, midi_lowest_note_idx, midi_highest_note_idx,
          midi_remove_notes_outside_range};
}

namespace {

// std::tie holds references, so comparing copies no string, map or list, but the tuple must not
// outlive s. A new sheet option has to be added here, or the comparisons will treat records that
// differ in it as equal. string_keys compares element by element, so the same strings in another
// order count as a difference.
auto SheetMembers(const ExportSettings& s) {
  return std::tie(s.octave_shift, s.semitone_shift, s.lowest_note_idx, s.highest_note_idx,
                  s.remove_notes_outside_range, s.midi_program, s.instrument,
                  s.treble_clef_start_key_idx, s.assign_clef_by_track, s.staff_by_group,
                  s.smallest_notes_per_quarter, s.tablature, s.string_keys, s.frets);
}

// A new MIDI option belongs in this list for the same reason. Both records pass through the same
// function, which keeps the compared positions aligned.
auto MidiMembers(const ExportSettings& s) {
  return std::tie(s.midi_octave_shift, s.midi_semitone_shift, s.midi_lowest_note_idx,
                  s.midi_highest_note_idx, s.midi_remove_notes_outside_range, s.midi_instrument,
                  s.midi_tempo, s.midi_use_rounded_timing, s.midi_use_constant_midi_volume,
                  s.midi_constant_volume);
}

}  // namespace

bool ExportSettings::SheetOptionsEqual(const ExportSettings& a, const ExportSettings& b) {
  // std::map compares by sorted key, so insertion order does not matter.
  return SheetMembers(a) == SheetMembers(b);
}

bool ExportSettings::SheetOptionsDiffer(const ExportSettings& a, const ExportSettings& b) {
  return !SheetOptionsEqual(a, b);
}

bool ExportSettings::MidiOptionsDiffer(const ExportSettings& a, const ExportSettings& b) {
  return MidiMembers(a) != MidiMembers(b);
}
