#pragma once
// The note values a stretch of score time is cut into: plain and dotted types from the whole
// note down to the 256th, and the two triplet types. Plain value records.
#include <cstdint>
#include <vector>

#include <QString>

struct NoteType {
  QString type;        // MusicXML type text: "whole", "half", "quarter", "eighth", "16th", ...
  double quarters = 0;  // length in quarter notes, the dot included
  int32_t duration = 0;  // length in divisions, rounded half up
  bool dotted = false;
  bool triplet = false;  // three in the time of two

  NoteType(QString type, double quarters, bool dotted, double divisions, bool triplet = false);
};

// The 17 plain and dotted types, strictly longest first, each dotted type before its plain
// one, with durations at `divisions` per quarter note.
std::vector<NoteType> MakeNoteTypes(int divisions);

// The triplet eighth (a third of a quarter) and the triplet quarter (two thirds).
std::vector<NoteType> MakeTripletNoteTypes(int divisions);
