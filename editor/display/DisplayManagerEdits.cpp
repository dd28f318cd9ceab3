// Pending edits and the note commands of the Edit menu. Drags and pastes change the job at
// every mouse move and keep one pending action per gesture, whose snapshot is the state
// before the gesture; the commit finishes and records them, so undo takes back a whole
// gesture and redo gives its final result.
#include <QCursor>
#include <QGraphicsView>
#include <algorithm>

#include "editor/display/DisplayManager.h"
#include "editor/views/PlotsGraphicsView.h"
#include "model/job/TranscriptionJob.h"

namespace {

// NoteData::PositionAtTime's mode for a start.
constexpr int kStartMode = 0;
// Fine steps in one grid step: thirds of a step (triplets) are whole fine steps.
constexpr int64_t kFineStepsPerStep = 6;

}  // namespace

void DisplayManager::DropPendingEdits() {
  pending_beat_move_.reset();
  pending_edge_drag_.reset();
  pending_note_move_.reset();
  pending_paste_.reset();
  // An open tapping run is abandoned; the window's tapping buttons go back to idle.
  if (pending_tapping_) StopBeatTapping();
  moved_notes_.clear();
  paste_grid_index_ = -1;
  mouse_down_beat_ = nullptr;
  mouse_down_for_edge_ = kNoNote;
  mouse_down_for_move_ = kNoNote;
  drag_edge_ = 0;
}

std::set<size_t> DisplayManager::SelectedNoteIndices() {
  if (!job_) return {};
  const std::vector<Note*> selected = SelectedNotes();
  return job_->note_data.IndicesOf(selected);
}

bool DisplayManager::CommitPendingActions() {
  Lock lock(mutex_);
  {
    internal::PlotsManager::Lock plots(plots_manager_.mutex_);
    if (!plots_manager_.spectrogram_shown_) return false;
  }
  if (!job_) return false;
  bool committed = false;
  if (pending_beat_move_) {
    const BeatMoveParams& move = pending_beat_move_->beat_moves.back();
    // The final pass places the beats once more, recomputes every note's grid position and
    // marks the job changed.
    job_->beats_analyzer.MoveBeats(move.beat_idx, move.time, move.rigid,
                                   {move.earlier_anchor, move.later_anchor}, move.beat_idxs,
                                   move.note_idxs, true);
    job_->actions.AddAction(pending_beat_move_);
    const std::pair<int, int> margins = PlotMargins();
    const int before = margins.first + timeline_margin_px_;
    const int after = margins.second + timeline_margin_px_;
    if (before != timeline_.margin_before_px_ || after != timeline_.margin_after_px_) {
      timeline_.margin_before_px_ = before;
      timeline_.margin_after_px_ = after;
      RedrawTimeline(timeline_, job_);
    }
    plots_manager_.SetMargins(margins.first, margins.second);
    committed = true;
  }
  if (pending_edge_drag_) {
    // Applied at every step already.
    job_->actions.AddAction(pending_edge_drag_);
    committed = true;
  }
  if (pending_note_move_) {
    job_->note_data.MoveOrCloneNotes(moved_notes_, 0, 0, false, true);
    job_->actions.AddAction(pending_note_move_);
    committed = true;
  }
  if (pending_paste_) {
    job_->note_data.MoveOrCloneNotes(moved_notes_, 0, 0, false, true);
    // Redo adds the notes where they were dropped, not where they were first pasted.
    std::vector<Note> dropped;
    {
      NoteData::NoteLock notes(job_->note_data.Lock());
      for (Note* note : job_->note_data.NotesAt(moved_notes_)) dropped.push_back(*note);
    }
    pending_paste_->add_notes = dropped;
    job_->actions.AddAction(pending_paste_);
    committed = true;
  }
  if (pending_tapping_) committed = true;
  job_->note_data.FinishThresholdSlider();
  DropPendingEdits();
  return committed;
}

void DisplayManager::CopySelectedNotes() {
  Lock lock(mutex_);
  if (!job_) return;
  std::vector<Note> copies;
  {
    NoteData::NoteLock notes(job_->note_data.Lock());
    for (const Note* note : SelectedNotes()) copies.push_back(*note);
  }
  clipboard_ = std::move(copies);
}

void DisplayManager::PasteNotes() {
  Lock lock(mutex_);
  if (!job_ || clipboard_.empty() || !job_->IsEditable()) return;
  const QPoint in_view = plots_view_->mapFromGlobal(QCursor::pos());
  double t = plots_manager_.XToTime(plots_view_->mapToScene(in_view).x());
  VisibleBounds visible;
  VisibleSceneRect(visible);
  const double left = plots_manager_.XToTime(visible.left);
  const double right = plots_manager_.XToTime(visible.right);
  if (t < left || t > right) t = (left + right) * 0.5;

  NoteData& notes = job_->note_data;
  std::vector<Note*> clipped;
  for (Note& note : clipboard_) clipped.push_back(&note);
  const NotePosition first = NotesSpan(clipped).first;
  const NotePosition at = notes.PositionAtTime(t, kStartMode);
  const int delta = at.grid_index - first.grid_index;
  const NotePosition end = notes.EndPosition();
  for (const Note& note : clipboard_) {
    // Notes may end on the last beat, not after it. Checked before shifting: the shift
    // holds stops at the end, which would squash the notes there instead.
    if (note.StopPosition().fine_index + int64_t(delta) * kFineStepsPerStep > end.fine_index) {
      return;
    }
  }
  const std::vector<Note> shifted = notes.ShiftNotes(clipboard_, 0, delta, false);
  pending_paste_ = job_->MakeAction(CHANGE_NOTES);
  paste_grid_index_ = at.grid_index;
  moved_notes_ = notes.AddNotes(shifted, false);
}

void DisplayManager::FollowPaste(double x) {
  if (!pending_paste_ || !job_) return;
  NoteData& notes = job_->note_data;
  const int grid = notes.PositionAtTime(plots_manager_.XToTime(x), kStartMode).grid_index;
  const int delta = grid - paste_grid_index_;
  // Where the notes would not fit they wait, and follow again once the mouse reaches a step
  // where they do.
  if (delta == 0 || !notes.NotesCanMove(moved_notes_, 0, delta, false)) return;
  notes.MoveOrCloneNotes(moved_notes_, 0, delta, false, false);
  paste_grid_index_ = grid;
}

void DisplayManager::CancelPaste() {
  Lock lock(mutex_);
  if (!pending_paste_) return;
  // A paste that placed no note still ends, or it would stay pending for good.
  if (job_ && !moved_notes_.empty()) job_->note_data.RemoveNotes(moved_notes_, false);
  pending_paste_.reset();
  moved_notes_.clear();
  paste_grid_index_ = -1;
}

void DisplayManager::DeleteSelectedNotes() {
  Lock lock(mutex_);
  if (!job_ || !job_->IsEditable() || mouse_down_beat_ || mouse_down_for_edge_ != kNoNote ||
      mouse_down_for_move_ != kNoNote) {
    return;
  }
  if (!HasSelectionBox()) return;
  // A copy: the deletion replaces the list the pointers point into.
  const std::vector<Note*> selected = SelectedNotes();
  // The count that goes: locked notes stay.
  const auto locked = std::count_if(selected.begin(), selected.end(), [](const Note* note) { return note->locked; });
  QString line = QStringLiteral("Deleting %1 selected notes").arg(selected.size() - size_t(locked));
  if (locked > 0) line += QStringLiteral(", %1 locked kept").arg(locked);
  emit LogStep(line);
  if (selected.empty()) return;
  plots_manager_.DeleteNotes(selected);
  // A box whose notes are all gone would stay drawn around nothing and count "x0"; one that
  // still holds locked notes stays, for them.
  if (SelectedNotes().empty()) plots_manager_.ClearSelection();
}

void DisplayManager::AutosetSelectedNoteStops() {
  Lock lock(mutex_);
  if (!job_) return;
  const std::set<size_t> selected = SelectedNoteIndices();
  if (selected.empty()) return;
  std::shared_ptr<UndoRedoAction> action = job_->MakeAction(NOTE_SET_STOP_TIME);
  {
    NoteData::NoteLock notes(job_->note_data.Lock());
    const std::vector<Note>& list = job_->note_data.Notes();
    for (size_t index : selected) {
      if (index < list.size() && !list[index].locked) action->stop_times.emplace_back(0.0, index);
    }
  }
  // Recorded even when every selected note is locked: the step then changes nothing.
  job_->actions.DoAction(action);
}
