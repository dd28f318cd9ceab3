// Edit modes and the note grid: the mode actions beside the tabs, the note edit menu, the
// move-selected-notes switch and the grid size as an undoable edit of the job.
#include <QCursor>
#include <QMenu>

#include "editor/display/DisplayManager.h"
#include "model/job/TranscriptionJob.h"
#include "window/forms/MainForm.h"
#include "window/main/MainWindow.h"

void MainWindow::on_action_note_mode_triggered() {
  ui_->editor_tabs->setCurrentIndex(0);
  // The key brings the notes back at the opacity the slider asks for; a tab click does not.
  display_manager_->SetLayerOpacity(PlotLayer::Notes, ui_->notes_opacity_slider->value() / 100.0);
}

void MainWindow::on_action_measure_mode_triggered() { ui_->editor_tabs->setCurrentIndex(1); }

void MainWindow::on_note_edit_menu_button_clicked() {
  QMenu menu(this);
  menu.addAction(ui_->action_autoset_selected_note_stops);
  menu.addAction(ui_->action_use_dynamic_note_threshold);
  menu.addAction(ui_->action_move_selected_notes);
  // The chosen action's own signal does the work.
  menu.exec(QCursor::pos());
}

void MainWindow::on_action_move_selected_notes_toggled(bool checked) {
  display_manager_->move_selected_notes_ = checked;
}

void MainWindow::on_smallest_note_combobox_currentIndexChanged(int) {
  if (!current_job_ || !current_job_->IsEditable()) return;
  const int n = 1 << std::max(0, ui_->smallest_note_combobox->currentIndex());
  const int previous = current_job_->note_data.SmallestNotesPerQuarter();
  if (n == previous) return;
  LogStep(QStringLiteral("Smallest notes per quarter changed: value=%1").arg(n));
  display_manager_->CommitPendingActions();
  std::shared_ptr<UndoRedoAction> action = current_job_->MakeAction(SMALLEST_NOTES_PER_QUARTER);
  action->smallest_notes_per_quarter_changes.emplace_back(n, previous);
  current_job_->actions.DoAction(action);
  // The job keeps the grid its time signatures allow: show that one again, quietly.
  if (current_job_->note_data.SmallestNotesPerQuarter() != n) {
    const bool blocked = ui_->smallest_note_combobox->blockSignals(true);
    UpdateSmallestNoteCombo();
    ui_->smallest_note_combobox->blockSignals(blocked);
  }
}
