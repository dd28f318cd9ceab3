#include "model/NoteData.h"
#include "model/NoteRangeSettings.h"
#include "model/TranscriptionJob.h"

// Placeholders for the export note range and staves: keys stay, one treble staff.

void NoteData::ApplyNoteRange(const NoteRangeSettings& range) { (void)range; }

std::vector<int> NoteData::Staves() { return {0}; }

bool NoteData::HasStaff(int kind) { return kind == 0; }

std::vector<Note*> NoteData::NotesForStaff(int kind) {
  (void)kind;
  return {};
}
