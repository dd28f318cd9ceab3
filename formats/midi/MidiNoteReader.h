#pragma once
// The first half of a MIDI import: reads the note-ons of a MIDI file (outside the percussion
// channel, within the piano's keys) into the job's notes, on a timeline whose first note
// starts at 0.1 s, keeping those that start inside the job's range. Runs on the processing
// thread; reports nothing itself (the MIDI layer writes the reason for a damaged file to the
// standard error stream and the notes read before the damage are kept).
#include <string>

class TranscriptionJob;

struct MidiNotesRead {
  static constexpr double kLeadSeconds = 0.1;  // where the earliest note lands

  double time_shift = kLeadSeconds;  // added to every time of the file
  double latest_stop = 0.0;          // the largest stop time in the file, before the shift
  bool file_read_whole = true;       // false when the file was missing or damaged
  std::string error_text;            // then: why, in the MIDI layer's words
};

// Replaces the job's notes and candidates (candidates become empty).
MidiNotesRead ReadMidiNotes(TranscriptionJob& job);
