#pragma once
// The save-as dialog's instrument table: for each instrument the sheet-music settings that
// suit it. Only the names come from the language table, so a fresh table follows the
// language loaded when it is built. Plain values; main thread only, like its one caller.
#include <cstdint>
#include <string>
#include <vector>

#include "model/language/Strings.h"

struct InstrumentPreset {
  // The row's identity: the dialog finds a row by its name, so the name never changes (a
  // moved-from row keeps it; only its string list moves).
  const std::string name;  // UTF-8
  int32_t midi_program;    // General MIDI program, 1..128
  int32_t lowest_note_idx;   // lowest written key, 0 (A0) .. 87 (C8), after the shifts
  int32_t highest_note_idx;  // highest written key, at least 11 above the lowest
  bool treble_clef;
  bool bass_clef;  // without it the part is written on a treble staff alone
  int32_t octave_shift;    // from sounding to written pitch
  int32_t semitone_shift;
  bool allows_tablature;
  std::vector<int32_t> string_keys;  // open key of each string, first string first
  int32_t frets;
};

// The 29 rows in the order of the instrument list, the custom entry last.
std::vector<InstrumentPreset> BuildInstrumentPresets(const partivox_strings::Strings& texts);
