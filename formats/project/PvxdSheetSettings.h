#pragma once
// The sheet-music half of a job's export settings as the project file stores it: the nested
// field stream under the project record's tag 51, with its tags numbered in its own space.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/tagged/TaggedField.h"

// One note group's staff (0 treble, 1 bass, 3 no staff). Nested tags: 1 group, 2 staff.
struct PvxdClefMapEntry {
  int32_t group = 0;
  int32_t staff = 0;
};

// Plain value, all zero and empty when made; members in tag order 1 to 14. Owns its text and
// lists. Mirrors the sheet-music members of ExportSettings (clef_map mirrors staff_by_group,
// one entry per group in ascending group order).
struct PvxdSheetSettings {
  int32_t octave_shift = 0;               // 1
  int32_t semitone_shift = 0;             // 2
  int32_t lowest_note_idx = 0;            // 3
  int32_t highest_note_idx = 0;           // 4
  bool remove_notes_outside_range = false;  // 5
  std::string instrument;                 // 6, UTF-8
  int32_t treble_clef_start_key_idx = 0;  // 7
  std::vector<PvxdClefMapEntry> clef_map;  // 8, list
  int32_t smallest_notes_per_quarter = 0;  // 9
  bool assign_clef_by_track = false;      // 10
  bool tablature = false;                 // 11
  int32_t frets = 0;                      // 12
  std::vector<int32_t> string_keys;       // 13
  int32_t midi_program = 0;               // 14, counted from 1
};

// The nested field stream of the record: every scalar always, the instrument, clef map and
// string keys only when not empty. Values are written unchanged, whatever their range.
TaggedBytes WritePvxdSheetSettings(const PvxdSheetSettings& settings);
