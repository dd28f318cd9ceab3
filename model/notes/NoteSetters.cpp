/*
 * Changes notes in place under the lock and then signals the change, except for ToggleNoteAt,
 * which hands its edit to the job's action list, and EdgeDragLimits, which only computes. A new
 * start also means a new place in the index and possibly another candidate, so SetStartPosition
 * returns the old candidate, reindexes and absorbs again, in that order. A stop time of 0.0 stands
 * for an open stop, whose position is left to UpdateOpenStops.
 */
#include <algorithm>
#include <cmath>

#include "model/notes/NoteData.h"
#include "model/tables/PianoKeys.h"
#include "model/job/TranscriptionJob.h"

// Changing single properties of notes, toggling a note at a grid step, and the limits within
// which the editor lets a note's edges be dragged.

namespace {
// A note whose timing the user sets is the user's own: it leaves its triplet and no longer
// counts as a detection.
void MakeUserTimed(Note& note) {
  note.triplet.reset();
  note.triplet_index = -1;
  note.probability = NoteData::user_probability_;
}
}  // namespace

void NoteData::SetStartPosition(size_t index, const NotePosition& position) {
  NoteLock lock(mutex_);
  Note& note = notes_.at(index);
  if (note.StartPosition() == position) return;
  // The returned candidate copies the note's present start, so this has to happen before the start
  // is overwritten.
  ReturnAbsorbedCandidates({index});
  note.start = position;
  SetStopPosition(note.stop_time, note);
  note.start_time = position.time;
  MakeUserTimed(note);
  IndexNotes(candidates_, candidate_index_);
  IndexNotes(notes_, note_index_);
  UpdateOpenStops();
  AbsorbCandidates({index});
  MarkUnsaved();
  emit DataChanged();
  emit NotesChanged();
}

void NoteData::SetStopTimes(const std::vector<std::pair<double, size_t>>& entries) {
  NoteLock lock(mutex_);
  if (entries.empty()) return;
  // A bad index throws here before anything is written, so the failing call leaves the notes as
  // they were.
  for (const auto& entry : entries) (void)notes_.at(entry.second);
  bool any_open = false;
  for (const auto& entry : entries) {
    Note& note = notes_[entry.second];
    note.stop_time = entry.first;
    MakeUserTimed(note);
    if (entry.first != 0.0)
      SetStopPosition(entry.first, note);
    else
      any_open = true;
  }
  if (any_open) UpdateOpenStops();
  MarkUnsaved();
  emit DataChanged();
}

// The group also becomes current_group_, which ToggleNoteAt gives to the notes it creates.
void NoteData::SetGroup(const std::set<size_t>& indices, int group) {
  NoteLock lock(mutex_);
  if (indices.empty()) return;
  CheckIndices(indices);
  for (size_t i : indices) notes_[i].group = group;
  current_group_ = group;
  MarkUnsaved();
  emit DataChanged();
}

// Unlocking clears the flag only: a stop that was open before locking keeps the time written here.
void NoteData::SetLocked(const std::set<size_t>& indices, bool locked) {
  NoteLock lock(mutex_);
  if (indices.empty()) return;
  CheckIndices(indices);
  for (size_t i : indices) {
    Note& note = notes_[i];
    note.locked = locked;
    if (!locked) continue;
    // A locked note keeps the times it shows now, also an open stop.
    note.start_time = note.StartPosition().time;
    note.stop_time = note.StopPosition().time;
  }
  MarkUnsaved();
  emit DataChanged();
}

void NoteData::SetVolume(size_t index, int volume) {
  NoteLock lock(mutex_);
  notes_.at(index).volume = volume;
  emit NotesModified();
}

// Returns true only when a note was added; false covers both a removal and a refusal.
bool NoteData::ToggleNoteAt(const NotePosition& position, int key, double stop_time) {
  NoteLock lock(mutex_);
  if (job_ == nullptr || key < 0 || key >= kKeyCount) return false;
  if (stop_time != 0.0) {
    // A note with a length may not be drawn over any note of the key.
    NotePosition q = position;
    // Visits one grid step at a time up to stop_time: with steps of 0.25 s, a note from 1.0 to 1.5
    // tests the steps at 1.0 and 1.25.
    while (stop_time > q.time) {
      NoteCoverage coverage;
      CoverageAtStep(key, q.grid_index, &coverage);
      if (coverage.Any()) return false;
      const NotePosition next =
          PositionAtGrid(q.grid_index + 1, BeatAtTime(q.time + q.step_seconds));
      if (next == q) break;
      q = next;
    }
  }

  std::shared_ptr<UndoRedoAction> action = job_->MakeAction(CHANGE_NOTES);
  action->adapt_thresholds = true;
  NoteCoverage coverage;
  CoverageAtStep(key, position.grid_index, &coverage);
  // A note that only sounds through this step is no target, so a new note is added there.
  const Note* target = !coverage.starting.empty()    ? coverage.starting.front()
                       : !coverage.in_triplet.empty() ? coverage.in_triplet.front()
                                                      : nullptr;
  const bool adds = target == nullptr;
  if (adds) {
    Note note(key, position.time, stop_time);
    note.frequency = key_frequencies[size_t(key)];
    note.group = current_group_;
    note.probability = user_probability_;
    const double volume = std::trunc(note.EstimateVolume(job_->spectrogram) * job_->volume_scale);
    // Clamped while still a double, as converting an out-of-range value to int is undefined.
    note.volume = int(std::clamp(volume, 0.0, 127.0));
    note.start = position;
    SetStopPosition(stop_time, note);
    action->add_notes.push_back(note);
  } else {
    action->remove_note_idxs.insert(IndexOfNote(target));
  }
  job_->actions.DoAction(action);
  return adds;
}

std::pair<NotePosition, NotePosition> NoteData::EdgeDragLimits(const Note& note, bool stop_edge) {
  NoteLock lock(mutex_);
  const auto& key_notes = KeyNotes(note_index_, note.key);
  // A start at step 8 with the next note of the key at step 20 lets the stop range from 9 to 20.
  if (stop_edge) {
    const NotePosition lowest = PositionAtGrid(
        note.start.grid_index + 1, BeatAtTime(note.start.time + note.start.step_seconds));
    auto next = key_notes.upper_bound(note.start.grid_index);
    return {lowest, next != key_notes.end() ? next->second->StartPosition() : EndPosition()};
  }

  NotePosition lowest;
  const std::vector<Beat>* beats = JobBeats();
  if (beats && beats->size() >= 2) {
    const Beat* first = &beats->front();
    lowest = NotePosition(first->time, 0, 0, StepSeconds(first, first + 1), 0, 0);
    if (LeadInSteps() > 0) lowest = FirstPosition();
  }
  // The latest stop among the earlier notes of the key becomes the lower limit, so a dragged start
  // cannot run into them.
  for (const auto& entry : key_notes) {
    const Note* other = entry.second;
    if (other->StartPosition() >= note.StopPosition()) break;
    if (other->StartPosition() < note.StartPosition() && other->StopPosition() > lowest)
      lowest = other->StopPosition();
  }
  // The start stays at least a step before the stop. A triplet stop between steps is first rounded
  // down: fine step 76 gives step 12, so the start may go up to 11.
  NotePosition t = note.StopPosition();
  if (note.triplet)
    t = PositionAtGrid(int(t.fine_index / fine_steps_per_step_),
                       BeatAtTime(t.time - t.step_seconds));
  const NotePosition u = PositionAtGrid(t.grid_index - 1, BeatAtTime(t.time - t.step_seconds));
  return {lowest, PositionAtTime(u.time, 0)};
}
