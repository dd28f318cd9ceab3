#include <cmath>
#include <map>

#include "model/notes/NoteData.h"
#include "model/job/TranscriptionJob.h"
#include "model/undo/UndoRedoAction.h"

std::set<int> NoteData::TripletLengths() const {
  NoteLock lock(mutex_);
  const int n = smallest_notes_per_quarter_;
  std::set<int> lengths;
  if (n > 3) lengths.insert(n);
  if (n > 1) lengths.insert(2 * n);
  return lengths;
}

std::unordered_map<const Triplet*, std::vector<Note*>> NoteData::GroupByTriplet(
    const std::vector<Note*>& notes) const {
  std::unordered_map<const Triplet*, std::vector<Note*>> groups;
  for (Note* note : notes)
    if (note->triplet) groups[note->triplet.get()].push_back(note);
  return groups;
}

namespace {
// How far a triplet's span time may lie from a grid step and still count as on it: far below
// any step (32 steps per quarter at 240 quarters per minute are 7.8 ms each), far above the
// rounding of the grid arithmetic.
constexpr double kOnStepSeconds = 1e-6;
}  // namespace

void NoteData::ValidateTriplets(const SpectrogramArea& area) {
  NoteLock lock(mutex_);
  std::vector<Note*> all;
  all.reserve(notes_.size());
  for (Note& note : notes_) all.push_back(&note);
  const std::set<int> lengths = TripletLengths();
  for (auto& group : GroupByTriplet(all)) {
    const Triplet& triplet = *group.first;
    if (!area.whole && !(triplet.start_time <= area.stop && triplet.stop_time >= area.start))
      continue;
    const NotePosition start = PositionAtTime(triplet.start_time, 0);
    const NotePosition stop = PositionAtTime(triplet.stop_time, 1);
    const Triplet::Part span = triplet.Span();
    const int32_t measure_gap = stop.measure - start.measure;
    const bool fits = lengths.count(stop.grid_index - start.grid_index) > 0 &&
                      (measure_gap == 0 || (measure_gap == 1 && stop.step_in_measure == 0));
    if (fits && start == span.first && stop == span.second) continue;

    // The triplet's positions belong to another grid (the smallest notes per quarter changed,
    // or an export copy has its own): its span stays a triplet when both its ends lie on
    // steps of this grid, divided anew here.
    std::shared_ptr<Triplet> moved;
    if (fits && std::abs(start.time - triplet.start_time) <= kOnStepSeconds &&
        std::abs(stop.time - triplet.stop_time) <= kOnStepSeconds) {
      moved = std::make_shared<Triplet>(start, stop, fine_steps_per_step_);
      if (!moved->valid) moved.reset();
    }
    // The group's shared pointer lives in the notes: copy the list before changing them.
    for (Note* note : std::vector<Note*>(group.second)) note->triplet = moved;
  }
}

void NoteData::SetTriplets(const std::vector<TripletAssignment>& entries) {
  NoteLock lock(mutex_);
  for (const TripletAssignment& entry : entries) CheckIndices(entry.note_idxs);
  for (const TripletAssignment& entry : entries) {
    for (size_t i : entry.note_idxs) {
      notes_[i].triplet = entry.triplet;
      notes_[i].triplet_index = entry.triplet_index;
    }
  }
  // Notes of a valid triplet take their stops from it; the notes before them stop on it.
  UpdateOpenStops();
  emit DataChanged();
}

std::shared_ptr<UndoRedoAction> NoteData::MakeTripletAction(const std::vector<Note*>& selected,
                                                            bool apply) {
  NoteLock lock(mutex_);
  if (job_ == nullptr || selected.size() < 3) return nullptr;
  for (const Note* note : selected)
    if (note->triplet) return nullptr;

  std::map<NotePosition, std::vector<Note*>> onsets;
  const std::pair<NotePosition, NotePosition> span = NotesSpan(selected, &onsets);
  if (onsets.size() != 3 ||
      TripletLengths().count(span.second.grid_index - span.first.grid_index) == 0)
    return nullptr;
  auto triplet = std::make_shared<Triplet>(span.first, span.second, fine_steps_per_step_);
  if (!triplet->valid) return nullptr;

  std::shared_ptr<UndoRedoAction> action = job_->MakeAction(SET_TRIPLETS);
  int third = 0;
  for (const auto& onset : onsets)
    action->triplets.push_back({IndicesOf(onset.second), third++, triplet});
  if (apply) job_->actions.ApplyOnly(action);
  return action;
}

void NoteData::ClearTriplets(const std::set<const Triplet*>& triplets) {
  NoteLock lock(mutex_);
  if (triplets.empty() || job_ == nullptr) return;
  std::set<size_t> held;
  for (size_t i = 0; i < notes_.size(); ++i)
    if (notes_[i].triplet && triplets.count(notes_[i].triplet.get())) held.insert(i);
  std::shared_ptr<UndoRedoAction> action = job_->MakeAction(SET_TRIPLETS);
  action->triplets.push_back({held, -1, nullptr});
  job_->actions.DoAction(action);
}
