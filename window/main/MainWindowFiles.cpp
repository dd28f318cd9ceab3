// The File menu's open and save commands. Each first records the editor's pending gesture
// and a number still being typed in the panel, so what is saved is what the user sees.
#include "editor/display/DisplayManager.h"
#include "window/main/MainWindow.h"

void MainWindow::on_action_open_triggered() {
  display_manager_->CommitPendingActions();
  OpenFileDialog();
}

void MainWindow::on_action_save_triggered() {
  TakeTypedNumber();
  display_manager_->CommitPendingActions();
  Save();
}

void MainWindow::on_action_save_as_triggered() {
  TakeTypedNumber();
  display_manager_->CommitPendingActions();
  SaveAs();
}
