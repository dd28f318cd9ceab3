#pragma once
#include <cstdint>

// The note range and transposition with which both halves of the export settings begin; the
// same note-range operation serves the sheet music and the MIDI file. Plain value record; key
// indices count from 0 (A0) to 87 (C8), shifts are in octaves and semitones.
struct NoteRangeSettings {
  int32_t octave_shift = 0;
  int32_t semitone_shift = 0;
  int32_t lowest_note_idx = 0;
  int32_t highest_note_idx = 87;
  // Notes outside the range are removed; when false they are moved into it by whole octaves.
  bool remove_notes_outside_range = false;

  // The whole transposition in semitones.
  int32_t TotalShift() const { return octave_shift * 12 + semitone_shift; }
};
