#pragma once
#include <cstdint>
#include <string>

struct AccidentalSymbols;

// How one pitch class is written under one key signature. Plain value; symbols points into
// the NoteNames that made it, so a copy must not outlive that object.
struct PitchSpelling {
  std::string name;            // letter name or solfege syllable; empty for no valid key
  int32_t accidental = 0;      // -1 flat, 0 none, +1 sharp
  bool out_of_key = false;     // not in the key's major scale
  int32_t octave_offset = 0;   // added to the key's octave: -1 for B sharp, +1 for C flat
  const AccidentalSymbols* symbols = nullptr;

  // The name followed by the sharp or flat text ("#" and "b" without symbols).
  std::string Text() const;
};
