#include "model/settings/ExportSettings.h"

#include <tuple>

NoteRangeSettings ExportSettings::SheetNoteRange() const {
  return {octave_shift, semitone_shift, lowest_note_idx, highest_note_idx,
          remove_notes_outside_range};
}

NoteRangeSettings ExportSettings::MidiNoteRange() const {
  return {midi_octave_shift, midi_semitone_shift, midi_lowest_note_idx, midi_highest_note_idx,
          midi_remove_notes_outside_range};
}

namespace {

auto SheetMembers(const ExportSettings& s) {
  return std::tie(s.octave_shift, s.semitone_shift, s.lowest_note_idx, s.highest_note_idx,
                  s.remove_notes_outside_range, s.midi_program, s.instrument,
                  s.treble_clef_start_key_idx, s.assign_clef_by_track, s.staff_by_group,
                  s.smallest_notes_per_quarter, s.tablature, s.string_keys, s.frets);
}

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
