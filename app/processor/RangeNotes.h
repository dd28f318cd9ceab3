#pragma once
// The lines that say what part of an input was processed when it is not the part the
// command line asked for (-s and -e), so no request is dropped without a word.
#include <string>

class TranscriptionJob;

// The range a job asks for, taken before its input is read (reading replaces it).
struct RequestedRange {
  bool whole_song = true;
  double start_time = 0.0;  // seconds
  double stop_time = 0.0;   // seconds; 0: to the end
};

RequestedRange RequestedRangeOf(const TranscriptionJob& job);

// After decoding (and cropping): empty when the processed part is the one asked for.
std::string RangeChangeNote(const RequestedRange& asked, const TranscriptionJob& job);

// For a project file, which always opens whole: empty when no range was asked for.
std::string ProjectRangeNote(const RequestedRange& asked);
