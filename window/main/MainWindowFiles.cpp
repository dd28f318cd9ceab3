// The File menu's open and save commands. Each first records the editor's pending gesture,
// so what is saved is what the user sees.
#include "editor/display/DisplayManager.h"
#include "window/main/MainWindow.h"

void MainWindow::on_action_open_triggered() {
  display_manager_->CommitPendingActions();
  OpenFileDialog();
}

void MainWindow::on_action_save_triggered() {
  display_manager_->CommitPendingActions();
  Save();
}

void MainWindow::on_action_save_as_triggered() {
  display_manager_->CommitPendingActions();
  SaveAs();
}
