/*
 * Answers requests to move or clone notes with the input as it came. NotesCanMove refuses whatever
 * the deltas, even zero ones, and ShiftNotes returns its copies in the same order and number.
 */
#include "model/NoteData.h"
#include "model/TranscriptionJob.h"

// Placeholders for moving and cloning: no move fits and nothing moves.

bool NoteData::NotesCanMove(const std::set<size_t>& indices, int key_delta, int grid_delta,
                            bool clone) {
  (void)indices;
  (void)key_delta;
  (void)grid_delta;
  (void)clone;
  return false;
}

std::vector<Note> NoteData::ShiftNotes(const std::vector<Note>& copies, int key_delta,
                                       int grid_delta, bool final) {
  (void)key_delta;
  (void)grid_delta;
  (void)final;
  return copies;
}

std::set<size_t> NoteData::MoveOrCloneNotes(const std::set<size_t>& indices, int key_delta,
                                            int grid_delta, bool clone, bool final) {
  NoteLock lock(mutex_);
  // Throws std::out_of_range on an index past the list, so the set returned below names existing
  // notes.
  for (size_t i : indices) (void)notes_.at(i);
  (void)key_delta;
  (void)grid_delta;
  (void)clone;
  (void)final;
  return indices;
}
