/*
 * Gives each edit kind its log name and captures the job's state when an action is created, for
 * undo to restore later.
 */
#include "model/undo/UndoRedoAction.h"

#include "model/job/TranscriptionJob.h"

const char* ActionTypeName(ActionType type) {
  // The order must follow the ActionType values, as the code is the index: 10 gives "BEAT_MOVE".
  static const char* const kNames[] = {
      "INITIALIZE",     "CHANGE_NOTES",          "NOTE_SET_START_TIME", "NOTE_SET_STOP_TIME",
      "NOTE_SET_GROUP", "NOTE_SET_LOCK",         "NOTE_SET_VOLUME",     "MOVE_OR_CLONE_NOTES",
      "SMALLEST_NOTES_PER_QUARTER", "SET_TRIPLETS", "BEAT_MOVE",        "DOUBLE_MEASURES",
      "HALVE_MEASURES", "DELETE_MEASURE",        "SHIFT_BEATS",         "SET_BEATS",
      "TIME_SIGNATURE_TOP", "TIME_SIGNATURE_BOTTOM", "TEMPO",           "KEY_SIGNATURE"};
  const int count = int(sizeof(kNames) / sizeof(kNames[0]));
  if (type < 0 || type >= count) return "UNKNOWN";
  return kNames[type];
}

// Construct the action before applying its edit, or undo would restore the edited state. Without a
// job the snapshot keeps its defaults: empty lists and a grid size of 4.
UndoRedoAction::UndoRedoAction(ActionType type, TranscriptionJob* job) : type(type) {
  if (job == nullptr) return;
  beats = job->beats;
  {
    // One lock for both lists and the grid size, so the snapshot is consistent.
    auto lock = job->note_data.Lock();
    notes = job->note_data.NotesCopy();
    candidates = job->note_data.CandidatesCopy();
    smallest_notes_per_quarter = job->note_data.SmallestNotesPerQuarter();
  }
  key_thresholds = job->key_thresholds;
}
