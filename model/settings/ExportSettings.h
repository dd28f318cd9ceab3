#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/settings/NoteRangeSettings.h"

// The options that shape a job's two score outputs: the sheet-music half read by the MusicXML
// writer and the MIDI half read by the MIDI writer. Plain value record that owns its string,
// map and list; members are named like their keys in "Preferences.ini" (except
// staff_by_group, which that file does not hold). Key indices count from 0 (A0).
struct ExportSettings {
  // Sheet-music half; its first five members form the sheet NoteRangeSettings.
  int32_t octave_shift = 0;
  int32_t semitone_shift = 0;
  int32_t lowest_note_idx = 0;
  int32_t highest_note_idx = 87;
  bool remove_notes_outside_range = false;
  int32_t midi_program = 1;  // General MIDI program number, 1..128
  std::string instrument = "Piano";  // UTF-8
  // Lowest key on the treble staff; -1 writes the treble staff only, 88 the bass staff only.
  int32_t treble_clef_start_key_idx = 39;
  bool assign_clef_by_track = false;
  // Note group (1..15) to staff code: 0 treble, 1 bass, 3 none.
  std::map<int32_t, int32_t> staff_by_group;
  int32_t smallest_notes_per_quarter = 4;  // 1, 2, 4, 8, 16 or 32
  bool tablature = false;
  std::vector<int32_t> string_keys;  // open-string key index of each string, in string order
  int32_t frets = -1;                // -1: no tablature tuning chosen yet

  // MIDI half; its first five members form the MIDI NoteRangeSettings.
  int32_t midi_octave_shift = 0;
  int32_t midi_semitone_shift = 0;
  int32_t midi_lowest_note_idx = 0;
  int32_t midi_highest_note_idx = 87;
  bool midi_remove_notes_outside_range = false;
  int32_t midi_instrument = 0;  // General MIDI program number minus one, 0..127
  int32_t midi_tempo = 1;       // 0 automatic, 1 annotated, 2 constant 120 in 4/4
  bool midi_use_rounded_timing = false;
  bool midi_use_constant_midi_volume = false;
  int32_t midi_constant_volume = 64;  // velocity 0..127

  // Brings every member into the range the writers take, so a hand-edited preference or a
  // damaged project file cannot overflow their arithmetic. Called wherever a record is read.
  void ClampToRanges();

  NoteRangeSettings SheetNoteRange() const;
  NoteRangeSettings MidiNoteRange() const;

  // True when all fourteen sheet-half members of a and b are equal.
  static bool SheetOptionsEqual(const ExportSettings& a, const ExportSettings& b);
  static bool SheetOptionsDiffer(const ExportSettings& a, const ExportSettings& b);
  // True when any of the ten MIDI-half members differs.
  static bool MidiOptionsDiffer(const ExportSettings& a, const ExportSettings& b);
};
