// The note panel and the note commands: the panel follows the editor's selection (count,
// selection icon, note group, triplet button, a timeline range as the playback region), and
// each command finishes the editor's pending gestures before it changes notes, so every
// gesture stays an undo step of its own.
#include <cmath>
#include <set>

#include "editor/display/DisplayManager.h"
#include "model/job/TranscriptionJob.h"
#include "window/forms/MainForm.h"
#include "window/main/MainWindow.h"

namespace {

// The playback box's entry that plays the selection.
constexpr int kSelectionRegion = 2;

}  // namespace

void MainWindow::SelectionChanged() {
  if (!current_job_) return;
  Ui_MainWindow& f = *ui_;
  DisplayManager& display = *display_manager_;

  // A range dragged on the timeline spans the whole keyboard: the user means to play it.
  if (display.HasSelectionBox()) {
    const SpectrogramArea bounds = display.SelectionAreas().Bounds();
    if (std::abs((bounds.key_high - bounds.key_low) - 88.0) < 0.01) {
      f.playback_region_combobox->setCurrentIndex(kSelectionRegion);
    }
  }

  f.toggle_triplets_button->setEnabled(display.SelectionHasTriplets() || display.HasPreparedTripletAction());

  std::set<int> groups;
  for (const Note* note : display.SelectedNotes()) groups.insert(note->group);
  int index = 0;
  if (groups.size() == 1) {
    index = *groups.begin();
  } else if (groups.empty()) {
    index = current_job_->note_data.CurrentGroup();
  }
  // Showing the selection's group is not choosing one.
  const bool blocked = f.midi_voice_combobox->blockSignals(true);
  f.midi_voice_combobox->setCurrentIndex(index);
  f.midi_voice_combobox->blockSignals(blocked);

  UpdateNoteCount();
}

void MainWindow::SetSelectedNotesLocked(bool locked) {
  if (!current_job_ || !current_job_->IsEditable() || !display_manager_->HasSelectionBox()) return;
  std::shared_ptr<UndoRedoAction> action = current_job_->MakeAction(NOTE_SET_LOCK);
  // A copy: executing the action rebuilds the editor's selection list.
  const std::vector<Note*> selected = display_manager_->SelectedNotes();
  action->locks.emplace_back(locked, current_job_->note_data.IndicesOf(selected));
  current_job_->actions.DoAction(action);
}

void MainWindow::on_action_undo_triggered() {
  if (!current_job_) return;
  display_manager_->CommitPendingActions();
  current_job_->actions.Undo();
}

void MainWindow::on_action_redo_triggered() {
  if (!current_job_) return;
  display_manager_->CommitPendingActions();
  current_job_->actions.Redo();
}

void MainWindow::on_action_select_all_triggered() { display_manager_->SelectAll(); }

void MainWindow::on_action_copy_triggered() { display_manager_->CopySelectedNotes(); }

void MainWindow::on_action_paste_triggered() {
  LogStep(QStringLiteral("Paste notes"));
  // A paste still following the mouse becomes its own step first.
  display_manager_->CommitPendingActions();
  display_manager_->PasteNotes();
}

void MainWindow::on_action_delete_selected_notes_triggered() {
  display_manager_->CommitPendingActions();
  display_manager_->DeleteSelectedNotes();
}

void MainWindow::on_lock_button_clicked() {
  display_manager_->CommitPendingActions();
  SetSelectedNotesLocked(true);
}

void MainWindow::on_action_lock_notes_triggered() { on_lock_button_clicked(); }

void MainWindow::on_unlock_button_clicked() {
  display_manager_->CommitPendingActions();
  SetSelectedNotesLocked(false);
}

void MainWindow::on_action_unlock_notes_triggered() { on_unlock_button_clicked(); }

void MainWindow::on_action_autoset_selected_note_stops_triggered() {
  display_manager_->CommitPendingActions();
  display_manager_->AutosetSelectedNoteStops();
}

// Clearing is tried before making: a selection touching a triplet means to undo it.
void MainWindow::on_toggle_triplets_button_clicked() { display_manager_->ToggleTriplets(); }

void MainWindow::on_action_toggle_triplets_triggered() { on_toggle_triplets_button_clicked(); }

// The combo's own handler does the work, and only when the entry changes.
void MainWindow::SelectNoteGroup(int label) { ui_->midi_voice_combobox->setCurrentIndex(label + 1); }

void MainWindow::on_action_note_group_0_triggered() { SelectNoteGroup(0); }
void MainWindow::on_action_note_group_1_triggered() { SelectNoteGroup(1); }
void MainWindow::on_action_note_group_2_triggered() { SelectNoteGroup(2); }
void MainWindow::on_action_note_group_3_triggered() { SelectNoteGroup(3); }
void MainWindow::on_action_note_group_4_triggered() { SelectNoteGroup(4); }
void MainWindow::on_action_note_group_5_triggered() { SelectNoteGroup(5); }
void MainWindow::on_action_note_group_6_triggered() { SelectNoteGroup(6); }
void MainWindow::on_action_note_group_7_triggered() { SelectNoteGroup(7); }
void MainWindow::on_action_note_group_8_triggered() { SelectNoteGroup(8); }
void MainWindow::on_action_note_group_9_triggered() { SelectNoteGroup(9); }
void MainWindow::on_action_note_group_10_triggered() { SelectNoteGroup(10); }
void MainWindow::on_action_note_group_11_triggered() { SelectNoteGroup(11); }
void MainWindow::on_action_note_group_12_triggered() { SelectNoteGroup(12); }
void MainWindow::on_action_note_group_13_triggered() { SelectNoteGroup(13); }
void MainWindow::on_action_note_group_14_triggered() { SelectNoteGroup(14); }

void MainWindow::on_midi_voice_combobox_currentIndexChanged(int index) {
  if (!current_job_ || !current_job_->IsEditable() || index <= 0) return;
  display_manager_->CommitPendingActions();
  const std::vector<Note*> selected = display_manager_->SelectedNotes();
  std::shared_ptr<UndoRedoAction> action = current_job_->MakeAction(NOTE_SET_GROUP);
  action->groups.emplace_back(index, current_job_->note_data.IndicesOf(selected));
  current_job_->actions.DoAction(action);
}
