#pragma once
// Everything an undoable edit can change in a job, captured for exact before/after checks.
#include <string>
#include <vector>

#include "model/beats/Beat.h"
#include "model/notes/KeyThresholds.h"
#include "model/notes/Note.h"
#include "model/job/TranscriptionJob.h"

namespace fixtures {

struct JobState {
  std::vector<Beat> beats;
  std::vector<Note> notes;
  std::vector<Note> candidates;
  KeyThresholds thresholds;
  int smallest_notes_per_quarter = 0;
};

JobState Capture(TranscriptionJob& job);

// A note placed on the job's grid, as the editor hands notes to the store.
Note Placed(TranscriptionJob& job, int key, double start, double stop = 0.0,
            float probability = 2.0f);

// Every member of every note and beat, positions with all their fields; triplets by content.
void ExpectSameState(const JobState& expected, const JobState& actual, const std::string& what);

// Does the action, then checks undo returns to the state before it and redo to the state
// after it, with the note store consistent at every step. Returns the state after the action.
JobState ExpectExactUndoRedo(TranscriptionJob& job, const std::shared_ptr<UndoRedoAction>& action,
                             const std::string& what);

}  // namespace fixtures
