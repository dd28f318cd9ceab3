/*
 * Looks up the notes an edit names and hands back empty or neutral results. Methods that read
 * notes_ hold mutex_ through a NoteLock until they return. An index outside the list makes at()
 * throw std::out_of_range, and the lock is released as the exception leaves.
 */
#include "model/NoteData.h"
#include "model/TranscriptionJob.h"

// Placeholders for the note edits: they check their indices and change nothing.

std::set<size_t> NoteData::AddNotes(const std::vector<Note>& notes, bool adapt_thresholds) {
  (void)notes;
  (void)adapt_thresholds;
  // The empty set tells the caller that no index belongs to an added note.
  return {};
}

void NoteData::RemoveNotes(const std::set<size_t>& indices, bool adapt_thresholds) {
  NoteLock lock(mutex_);
  for (size_t i : indices) (void)notes_.at(i);
  (void)adapt_thresholds;
}

void NoteData::EraseNotes(const std::set<size_t>& indices, std::vector<Note>& list,
                          KeyIndex& index) {
  // Works on the caller's list and takes no lock itself, so a caller passing notes_ has to hold
  // mutex_ already.
  for (size_t i : indices) (void)list.at(i);
  (void)index;
}

void NoteData::AbsorbCandidates(const std::set<size_t>& indices) {
  NoteLock lock(mutex_);
  for (size_t i : indices) (void)notes_.at(i);
}

void NoteData::ReturnAbsorbedCandidates(const std::set<size_t>& indices) {
  NoteLock lock(mutex_);
  for (size_t i : indices) (void)notes_.at(i);
}

void NoteData::TrimOverlaps(const std::set<size_t>& indices) {
  NoteLock lock(mutex_);
  for (size_t i : indices) (void)notes_.at(i);
}

void NoteData::RemoveDuplicates() {}

void NoteData::SetStartPosition(size_t index, const NotePosition& position) {
  NoteLock lock(mutex_);
  (void)notes_.at(index);
  (void)position;
}

void NoteData::SetStopTimes(const std::vector<std::pair<double, size_t>>& entries) {
  NoteLock lock(mutex_);
  // The index is the second half of each pair: {2.5, 7} looks up note 7. An empty list of entries
  // passes.
  for (const auto& entry : entries) (void)notes_.at(entry.second);
}

void NoteData::SetGroup(const std::set<size_t>& indices, int group) {
  NoteLock lock(mutex_);
  for (size_t i : indices) (void)notes_.at(i);
  (void)group;
}

void NoteData::SetLocked(const std::set<size_t>& indices, bool locked) {
  NoteLock lock(mutex_);
  for (size_t i : indices) (void)notes_.at(i);
  (void)locked;
}

void NoteData::SetVolume(size_t index, int volume) {
  NoteLock lock(mutex_);
  (void)notes_.at(index);
  (void)volume;
}

bool NoteData::ToggleNoteAt(const NotePosition& position, int key, double stop_time) {
  (void)position;
  (void)key;
  (void)stop_time;
  return false;
}

std::pair<NotePosition, NotePosition> NoteData::EdgeDragLimits(const Note& note, bool stop_edge) {
  const NotePosition& edge = stop_edge ? note.StopPosition() : note.StartPosition();
  // Both limits are the edge's present position, which leaves a range of zero width around the
  // stop or start, whichever stop_edge selects.
  return {edge, edge};
}

std::set<size_t> NoteData::FindNoteIdxs(const std::vector<Note>& copies) {
  (void)copies;
  return {};
}
