#include "model/undo/ActionQueue.h"

#include "model/job/TranscriptionJob.h"

ActionQueue::ActionQueue(TranscriptionJob* job) : job_(job) {}

void ActionQueue::ApplyAction(bool redo, const std::shared_ptr<UndoRedoAction>& action) {
  emit LogStep(QString(redo ? "Do/Redo " : "Undo ") + ActionTypeName(action->type));
  if (redo)
    RunRedo(*action);
  else
    RestoreSnapshot(*action);
}

void ActionQueue::DoAction(const std::shared_ptr<UndoRedoAction>& action) {
  ApplyAction(true, action);
  AddAction(action);
}

void ActionQueue::AddAction(const std::shared_ptr<UndoRedoAction>& action) {
  redo_actions_.clear();
  undo_actions_.push_back(action);
  if (undo_actions_.size() > max_actions_)
    undo_actions_.erase(undo_actions_.begin(),
                        undo_actions_.begin() + long(undo_actions_.size() - max_actions_));
  EmitEnabled();
}

void ActionQueue::ApplyOnly(const std::shared_ptr<UndoRedoAction>& action) {
  ApplyAction(true, action);
}

void ActionQueue::Undo() {
  if (undo_actions_.empty()) return;
  std::shared_ptr<UndoRedoAction> action = undo_actions_.back();
  redo_actions_.push_back(action);
  undo_actions_.pop_back();
  ApplyAction(false, action);
  UpdateUnsavedFlag();
  EmitEnabled();
}

void ActionQueue::Redo() {
  if (redo_actions_.empty()) return;
  std::shared_ptr<UndoRedoAction> action = redo_actions_.back();
  undo_actions_.push_back(action);
  redo_actions_.pop_back();
  ApplyAction(true, action);
  UpdateUnsavedFlag();
  EmitEnabled();
}

void ActionQueue::MarkSaved() {
  if (undo_actions_.empty()) {
    saved_action_.reset();
    saved_at_empty_ = true;
  } else {
    saved_action_ = undo_actions_.back();
    saved_at_empty_ = false;
  }
}

void ActionQueue::Clear() {
  redo_actions_.clear();
  undo_actions_.clear();
}

bool ActionQueue::IsLatestAction(const std::shared_ptr<UndoRedoAction>& action) const {
  if (!redo_actions_.empty() || undo_actions_.empty()) return false;
  return undo_actions_.back() == action;
}

void ActionQueue::RestoreSnapshot(const UndoRedoAction& action) {
  if (job_ == nullptr) return;
  NoteData& note_data = job_->note_data;
  // One hold of the note lock over the whole restore: between the steps the beats, the grid
  // and the note positions disagree, and playback or a writer must never read that.
  auto lock = note_data.Lock();
  job_->beats = action.beats;
  note_data.SetNoteList(action.notes);
  note_data.SetCandidates(action.candidates);
  // The export grid follows the editor's wherever an edit changed it (the job's setter does
  // the same forward), so undoing a grid change must take it back too; an undo that leaves
  // the grid alone keeps an export grid chosen on its own.
  const bool grid_changed = note_data.SmallestNotesPerQuarter() != action.smallest_notes_per_quarter;
  if (grid_changed) job_->export_settings.smallest_notes_per_quarter = action.smallest_notes_per_quarter;
  note_data.RestoreSmallestNotesPerQuarter(action.smallest_notes_per_quarter);
  job_->key_thresholds = action.key_thresholds;
  job_->beats_analyzer.UpdateMeasures();
  emit job_->beats_analyzer.RedrawBeats();
  emit note_data.NotesChanged();
  emit note_data.NotesModified();
  // Whoever shows the grid size follows an undone grid change as it follows a done one.
  if (grid_changed) emit note_data.SmallestNotesPerQuarterChanged();
}

void ActionQueue::UpdateUnsavedFlag() {
  if (job_ == nullptr) return;
  const bool clean = saved_action_ ? (!undo_actions_.empty() && undo_actions_.back() == saved_action_)
                                   : (saved_at_empty_ && undo_actions_.empty());
  job_->SetHasUnsavedChanges(!clean, false);
}

void ActionQueue::EmitEnabled() {
  emit EnabledActionsChanged(!undo_actions_.empty(), !redo_actions_.empty());
}
