/*
 * Moves detections between notes_ and candidates_ in two ways. For the slider, the first
 * ApplyThresholdSlider call opens a session that splits both lists into fixed and adjustable
 * parts; later calls rebuild the lists from those parts, and FinishThresholdSlider restores the
 * snapshot and submits the net change as one action. For the dynamic threshold, AddNotes and
 * RemoveNotes call the two Adapt methods, which update the thresholds of the edited keys and widen
 * the edit to later detections on them.
 */
#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>

#include "model/notes/NoteData.h"
#include "model/job/TranscriptionJob.h"

// The note-threshold slider, which moves the most and least probable detections between the
// two lists, and the dynamic threshold, which learns per key from the user's hand edits.

namespace {
constexpr double kNoteLevel = 0.5;
// Probabilities are single precision: 0.42f with a bias of 0.08 reaches the note level.
constexpr double kLevelTolerance = 1e-6;

bool ReachesNoteLevel(float probability, double bias) {
  return double(probability) + bias >= kNoteLevel - kLevelTolerance;
}
}  // namespace

// threshold_drag_active_ is not reset here: StartThresholdSession sets it before this call and
// FinishThresholdSlider clears it after.
void NoteData::ResetThresholdSession() {
  NoteLock lock(mutex_);
  fixed_candidates_.clear();
  fixed_notes_.clear();
  adjustable_candidates_.clear();
  adjustable_notes_.clear();
  drag_start_notes_.clear();
  drag_start_candidates_.clear();
  threshold_shift_ = 0;
}

// Runs with the lock already held by ApplyThresholdSlider and takes it again, so the mutex has to
// allow nested locking by one thread.
void NoteData::StartThresholdSession(const SpectrogramAreaList& areas) {
  NoteLock lock(mutex_);
  threshold_drag_active_ = true;
  ResetThresholdSession();
  drag_start_notes_ = notes_;
  drag_start_candidates_ = candidates_;
  const bool everywhere = areas.areas.empty();
  for (const Note& note : notes_) {
    // A note counts by its start alone: one that begins outside the areas and sounds into them
    // stays fixed.
    const bool fixed =
        note.locked || (!everywhere && !areas.Contains(note.key, note.StartPosition().time));
    (fixed ? fixed_notes_ : adjustable_notes_).push_back(note);
  }
  for (const Note& candidate : candidates_) {
    const bool adjustable =
        everywhere || areas.Contains(candidate.key, candidate.StartPosition().time);
    (adjustable ? adjustable_candidates_ : fixed_candidates_).push_back(candidate);
  }
  // Stable, so detections of equal probability always move in the same order.
  std::stable_sort(adjustable_notes_.begin(), adjustable_notes_.end(), NoteProbabilityLess);
  // Ascending order puts the least probable first, so the slider demotes from the front and
  // promotes from the back.
  std::stable_sort(adjustable_candidates_.begin(), adjustable_candidates_.end(),
                   NoteProbabilityLess);
}

void NoteData::ApplyThresholdSlider(const SpectrogramAreaList& areas, double x) {
  NoteLock lock(mutex_);
  if (!threshold_drag_active_) StartThresholdSession(areas);
  // Starting again from the fixed parts makes the result depend on x alone, not on the path of the
  // drag; areas matters only on the call that opens the session.
  notes_ = fixed_notes_;
  candidates_ = fixed_candidates_;
  x = std::isnan(x) ? 0.0 : std::clamp(x, -1.0, 1.0);

  if (x > 0) {
    const size_t count = adjustable_candidates_.size();
    // Rounds to the nearest count: 10 candidates at x = 0.25 give 3, at 0.24 they give 2.
    const size_t b = std::min(count, size_t(std::trunc(double(count) * x + 0.5)));
    threshold_shift_ = int(b);
    notes_.insert(notes_.end(), adjustable_notes_.begin(), adjustable_notes_.end());
    notes_.insert(notes_.end(), adjustable_candidates_.end() - long(b),
                  adjustable_candidates_.end());
    candidates_.insert(candidates_.end(), adjustable_candidates_.begin(),
                       adjustable_candidates_.end() - long(b));
  } else if (x < 0) {
    const size_t count = adjustable_notes_.size();
    // Hand-made notes sort to the back, so lowering b spares them: with 10 notes of which 4 are
    // the user's, x = -1 starts at 10 and ends at 6.
    size_t b = std::min(count, size_t(std::trunc(0.5 - double(count) * x)));
    // Notes made or edited by hand are never demoted.
    while (b > 0 && adjustable_notes_[b - 1].probability >= user_probability_) --b;
    threshold_shift_ = -int(b);
    candidates_.insert(candidates_.end(), adjustable_candidates_.begin(),
                       adjustable_candidates_.end());
    notes_.insert(notes_.end(), adjustable_notes_.begin() + long(b), adjustable_notes_.end());
    for (size_t i = 0; i < b; ++i)
      (adjustable_notes_[i].locked ? notes_ : candidates_).push_back(adjustable_notes_[i]);
  } else {
    threshold_shift_ = 0;
    notes_.insert(notes_.end(), adjustable_notes_.begin(), adjustable_notes_.end());
    candidates_.insert(candidates_.end(), adjustable_candidates_.begin(),
                       adjustable_candidates_.end());
  }
  // The indexes hold pointers into the lists, which the assignments above made stale.
  IndexNotes(candidates_, candidate_index_);
  IndexNotes(notes_, note_index_);
  UpdateOpenStops();
  emit DataChanged();
  emit NotesChanged();
}

void NoteData::FinishThresholdSlider() {
  NoteLock lock(mutex_);
  if (!threshold_drag_active_) return;
  const int shift = threshold_shift_;
  std::vector<Note> promoted, demoted;
  if (shift > 0 && size_t(shift) <= adjustable_candidates_.size())
    promoted.assign(adjustable_candidates_.end() - shift, adjustable_candidates_.end());
  // shift is negative here, so subtracting it moves forward: -3 copies the first three.
  if (shift < 0 && size_t(-shift) <= adjustable_notes_.size())
    demoted.assign(adjustable_notes_.begin(), adjustable_notes_.begin() - shift);

  // Back to the lists as they were, in their own order: the undo history and the editor's
  // selection name notes by their place in the list.
  notes_ = drag_start_notes_;
  candidates_ = drag_start_candidates_;
  IndexNotes(candidates_, candidate_index_);
  IndexNotes(notes_, note_index_);
  UpdateOpenStops();

  std::set<size_t> demoted_idxs;
  if (promoted.empty() && !demoted.empty()) {
    // Looked up only now, since the indices must refer to the restored list and the search uses
    // its rebuilt index.
    demoted_idxs = FindNoteIdxs(demoted);
    // The drag showed every demoted note among the candidates: one that took over no
    // candidate of its own becomes its own candidate, so the removal gives it back.
    for (size_t i : demoted_idxs) {
      Note& note = notes_[i];
      if (note.absorbed_candidate) continue;
      note.absorbed_candidate = true;
      note.candidate_start_time = note.start_time;
    }
  }
  if (job_ && (!promoted.empty() || !demoted_idxs.empty())) {
    std::shared_ptr<UndoRedoAction> action = job_->MakeAction(CHANGE_NOTES);
    action->add_notes = promoted;
    action->remove_note_idxs = demoted_idxs;
    job_->actions.DoAction(action);
  }
  ResetThresholdSession();
  threshold_drag_active_ = false;
}

void NoteData::AdaptThresholdsForAdded(const std::vector<Note>& added, std::vector<Note>& work) {
  NoteLock lock(mutex_);
  if (job_ == nullptr || !job_->dynamic_note_threshold) return;
  std::map<int, int> first_grid_of_key;
  std::set<std::pair<int, int>> added_steps;
  for (const Note& note : added) {
    job_->key_thresholds.Update(note.key, true);
    auto first = first_grid_of_key.emplace(note.key, note.start.grid_index).first;
    first->second = std::min(first->second, note.start.grid_index);
    added_steps.emplace(note.key, note.start.grid_index);
  }
  size_t appended = 0;
  // Only the earliest edited step per key matters: with notes added at 40 and 16, candidates after
  // 16 are considered, except at 40. The bias is read after all updates, so several notes on one
  // key count together.
  for (const auto& key : first_grid_of_key) {
    const double bias = job_->key_thresholds.Get(key.first);
    for (const auto& entry : KeyNotes(candidate_index_, key.first)) {
      if (entry.first <= key.second || added_steps.count({key.first, entry.first})) continue;
      if (!ReachesNoteLevel(entry.second->probability, bias)) continue;
      // The candidate is copied, not moved; AddNotes later takes an unlocked original off its list
      // in AbsorbCandidates.
      work.push_back(*entry.second);
      ++appended;
    }
  }
  if (appended > 0) std::cout << "Auto added " << appended << " notes" << std::endl;
}

// The result may contain locked notes; RemoveNotes filters them out.
std::set<size_t> NoteData::AdaptThresholdsForRemoved(const std::set<size_t>& indices) {
  NoteLock lock(mutex_);
  CheckIndices(indices);
  std::set<size_t> result = indices;
  if (job_ == nullptr || !job_->dynamic_note_threshold) return result;
  std::map<int, int> first_grid_of_key;
  for (size_t i : indices) {
    const Note& note = notes_[i];
    job_->key_thresholds.Update(note.key, false);
    auto first = first_grid_of_key.emplace(note.key, note.start.grid_index).first;
    first->second = std::min(first->second, note.start.grid_index);
  }
  for (const auto& key : first_grid_of_key) {
    const double bias = job_->key_thresholds.Get(key.first);
    // With a bias of -0.1, a later note of 0.55 falls to 0.45 and joins the removal, while one of
    // 0.65 stays.
    for (const auto& entry : KeyNotes(note_index_, key.first))
      if (entry.first > key.second && !ReachesNoteLevel(entry.second->probability, bias))
        result.insert(IndexOfNote(entry.second));
  }
  const size_t extra = result.size() - indices.size();
  if (extra > 0) std::cout << "Auto removed " << extra << " notes" << std::endl;
  return result;
}
