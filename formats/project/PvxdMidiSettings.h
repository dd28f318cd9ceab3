#pragma once
// The MIDI half of a job's export settings as the project file stores it: the nested field
// stream under the project record's tag 52, tags 1 to 10 in member order.
#include <cstdint>

#include "formats/tagged/TaggedField.h"

// Plain value of scalars, all zero when made. Mirrors the MIDI members of ExportSettings.
struct PvxdMidiSettings {
  int32_t midi_octave_shift = 0;                  // 1
  int32_t midi_semitone_shift = 0;                // 2
  int32_t midi_lowest_note_idx = 0;               // 3
  int32_t midi_highest_note_idx = 0;              // 4
  bool midi_remove_notes_outside_range = false;   // 5
  int32_t midi_instrument = 0;                    // 6, counted from 0
  int32_t midi_tempo = 0;                         // 7: 0 automatic, 1 annotated, 2 constant
  bool midi_use_rounded_timing = false;           // 8
  bool midi_use_constant_midi_volume = false;     // 9
  int32_t midi_constant_volume = 0;               // 10
};

// The nested field stream of the record: all ten fields, always (91 bytes).
TaggedBytes WritePvxdMidiSettings(const PvxdMidiSettings& settings);
