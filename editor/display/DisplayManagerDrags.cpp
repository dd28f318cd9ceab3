// Live drags of beats, notes and note edges: one step per mouse move, applied to the job at
// once. The first step that changes something makes the gesture's pending action (its
// snapshot is the state before the gesture); later steps only update its parameters, so the
// recorded action redoes the whole gesture in one step.
#include <cmath>

#include "editor/display/DisplayManager.h"
#include "formats/project/ProjectFileLimits.h"
#include "model/job/TranscriptionJob.h"

namespace {

// NoteData::PositionAtTime's modes.
constexpr int kStartMode = 0;
constexpr int kStopMode = 1;
// Halvings of the way to a refused drag time in search of the last stored one, and how far
// short of it the beat stops: the recorded move, redone from the drag's start in one step,
// lands within rounding of the live result and must stay on the stored side.
constexpr int kStorableSearchSteps = 40;
constexpr double kStorableMargin = 1e-6;  // seconds

}  // namespace

void DisplayManager::StartBeatDrag() {
  if (!job_ || !mouse_down_beat_) return;
  const BeatsAnalyzer& analyzer = job_->beats_analyzer;
  drag_beat_index_ = analyzer.BeatIndex(mouse_down_beat_);
  const std::pair<double, double> anchors = analyzer.BeatNeighbourTimes(drag_beat_index_);
  beat_anchor_before_ = anchors.first;
  beat_anchor_after_ = anchors.second;
  drag_later_beats_ = (press_modifiers_ & Qt::ControlModifier) != 0;
  moved_beats_ = analyzer.BeatsMovedWith(drag_beat_index_, drag_later_beats_);
  const std::pair<double, double> limits =
      analyzer.BeatDragLimits(drag_beat_index_, anchors, drag_later_beats_, moved_beats_);
  beat_min_time_ = limits.first;
  beat_max_time_ = limits.second;
  beat_notes_ = job_->note_data.NotesNearBeats(moved_beats_);
  drag_keeps_storable_ =
      project_limits::BeatsStorable(job_->beats, job_->start_time, job_->stop_time);
}

double DisplayManager::StorableDragTime(double wanted) {
  const BeatsAnalyzer& analyzer = job_->beats_analyzer;
  const std::pair<double, double> anchors{beat_anchor_before_, beat_anchor_after_};
  const auto storable = [&](double t) {
    const std::vector<Beat> moved =
        analyzer.MovedBeats(drag_beat_index_, t, drag_later_beats_, anchors, moved_beats_);
    return project_limits::BeatsStorable(moved, job_->start_time, job_->stop_time);
  };
  if (storable(wanted)) return wanted;
  // The present place is stored: every step so far kept the beats so.
  const double present = job_->beats.at(drag_beat_index_).time;
  double good = present;
  double bad = wanted;
  for (int i = 0; i < kStorableSearchSteps; ++i) {
    const double middle = (good + bad) / 2;
    (storable(middle) ? good : bad) = middle;
  }
  if (std::abs(good - present) <= kStorableMargin) return present;
  const double kept = good + (good < bad ? -kStorableMargin : kStorableMargin);
  return storable(kept) ? kept : present;
}

void DisplayManager::DragBeats(double x) {
  if (!job_) return;
  beat_dragged_ = true;
  double t = plots_manager_.XToTime(x);
  if (t < beat_min_time_) t = beat_min_time_;
  if (t > beat_max_time_) t = beat_max_time_;
  if (drag_keeps_storable_) t = StorableDragTime(t);
  if (!pending_beat_move_) {
    pending_beat_move_ = job_->MakeAction(BEAT_MOVE);
    BeatMoveParams move;
    move.note_idxs = beat_notes_;
    move.beat_idxs = moved_beats_;
    move.earlier_anchor = beat_anchor_before_;
    move.later_anchor = beat_anchor_after_;
    move.rigid = drag_later_beats_;
    move.time = t;
    move.beat_idx = drag_beat_index_;
    pending_beat_move_->beat_moves.push_back(move);
  }
  // Every step maps the current times with the same anchors, so any number of steps ends
  // where one step from the start would: the redo of the recorded move.
  job_->beats_analyzer.MoveBeats(drag_beat_index_, t, drag_later_beats_,
                                 {beat_anchor_before_, beat_anchor_after_}, moved_beats_,
                                 beat_notes_, false);
  pending_beat_move_->beat_moves.back().time = t;
}

void DisplayManager::DragNotes(double x, double y) {
  if (!job_ || mouse_down_for_move_ == kNoNote) return;
  NoteData& notes = job_->note_data;
  if (!pending_note_move_) {
    // Until a step applies, deltas count from the press, so the note keeps its offset to the
    // pointer: grabbed anywhere on its body, it moves by the grid steps the pointer moves.
    NoteData::NoteLock lock(notes.Lock());
    const std::vector<Note>& list = notes.Notes();
    if (mouse_down_for_move_ >= list.size()) return;
    drag_key_ = list[mouse_down_for_move_].key;
    drag_grid_index_ = notes.PositionAtTime(plots_manager_.XToTime(press_x_), kStartMode).grid_index;
  }
  const int key = plots_manager_.YToKeyIndex(y);
  const NotePosition at = notes.PositionAtTime(plots_manager_.XToTime(x), kStartMode);
  const int dk = key - drag_key_;
  const int dg = at.grid_index - drag_grid_index_;
  if (dk == 0 && dg == 0) return;

  if (pending_note_move_) {
    // Refused: the notes wait, and the next move measures from their last place.
    if (!notes.NotesCanMove(moved_notes_, dk, dg, false)) return;
    notes.MoveOrCloneNotes(moved_notes_, dk, dg, false, false);
    NoteMoveParams& move = pending_note_move_->note_moves.front();
    move.key_delta += dk;
    move.grid_delta += dg;
  } else {
    const std::set<size_t> selected = SelectedNoteIndices();
    const bool clone = (press_modifiers_ & Qt::ControlModifier) != 0;
    bool with_selection = move_selected_notes_;
    if (clone && !with_selection) with_selection = selected.count(mouse_down_for_move_) > 0;
    std::set<size_t> picked = {mouse_down_for_move_};
    if (with_selection) {
      NoteData::NoteLock lock(notes.Lock());
      const std::vector<Note>& list = notes.Notes();
      for (size_t index : selected) {
        // A move leaves locked notes where they are; a copy takes them along.
        if (index < list.size() && (clone || !list[index].locked)) picked.insert(index);
      }
    }
    if (!notes.NotesCanMove(picked, dk, dg, clone)) return;
    pending_note_move_ = job_->MakeAction(MOVE_OR_CLONE_NOTES);
    NoteMoveParams move;
    move.clone = clone;
    move.grid_delta = dg;
    move.key_delta = dk;
    move.note_idxs = picked;
    pending_note_move_->note_moves.push_back(move);
    moved_notes_ = notes.MoveOrCloneNotes(picked, dk, dg, clone, false);
  }
  drag_key_ = key;
  drag_grid_index_ = at.grid_index;
  if (dk != 0 && moved_notes_.size() == 1) PlayKey(key);
}

void DisplayManager::DragNoteEdge(double x, double) {
  if (!job_ || mouse_down_for_edge_ == kNoNote) return;
  if (drag_edge_ != -1 && drag_edge_ != 1) return;
  NoteData& notes = job_->note_data;
  double t = plots_manager_.XToTime(x);
  if (t < edge_min_time_) t = edge_min_time_;
  if (t > edge_max_time_) t = edge_max_time_;
  const bool start_edge = drag_edge_ == -1;
  const NotePosition at = notes.PositionAtTime(t, start_edge ? kStartMode : kStopMode);
  const size_t index = mouse_down_for_edge_;
  int key = 0;
  {
    NoteData::NoteLock lock(notes.Lock());
    const std::vector<Note>& list = notes.Notes();
    if (index >= list.size()) return;
    const Note& note = list[index];
    if (at == (start_edge ? note.StartPosition() : note.StopPosition())) return;
    key = note.key;
  }
  // The snapped position may lie outside the range the pointer time was held to.
  if (at.time < edge_min_time_ || at.time > edge_max_time_) return;
  if (!pending_edge_drag_) {
    pending_edge_drag_ = job_->MakeAction(start_edge ? NOTE_SET_START_TIME : NOTE_SET_STOP_TIME);
    if (start_edge) {
      pending_edge_drag_->start_positions.emplace_back(at, index);
    } else {
      pending_edge_drag_->stop_times.emplace_back(t, index);
    }
  }
  if (pending_edge_drag_->type == NOTE_SET_START_TIME) {
    emit LogStep(QStringLiteral("Moved note start: key=%2, new_time=%3").arg(key).arg(at.time));
    notes.SetStartPosition(index, at);
    pending_edge_drag_->start_positions.back().first = at;
  } else {
    emit LogStep(QStringLiteral("Moved note stop: key=%2, new_time=%3").arg(key).arg(at.time));
    // The stop time follows the pointer; the stop position, which is drawn, snaps.
    notes.SetStopTimes({{t, index}});
    pending_edge_drag_->stop_times.back().first = t;
  }
}
