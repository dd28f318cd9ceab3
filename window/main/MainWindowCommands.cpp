// The file, help, tool and settings commands that neither open files nor edit the score.
// The dialogs live above the window and are reached through its WindowDialogs.
#include <QDir>

#include "app/manager/JobManager.h"
#include "editor/display/DisplayManager.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/Preferences.h"
#include "model/tables/AppConstants.h"
#include "window/forms/MainForm.h"
#include "window/main/MainWindow.h"

void MainWindow::on_action_quit_triggered() {
  LogStep(QStringLiteral("Quit"));
  // Through the close handling, so unsaved changes are asked about as when the window's
  // frame closes it; the teardown follows once the event loop ends.
  if (close()) QCoreApplication::quit();
}

void MainWindow::on_action_export_triggered() {
  TakeTypedNumber();
  display_manager_->CommitPendingActions();
  Export();
}

void MainWindow::Export() { ShowSaveAsDialog(true, false); }

void MainWindow::SheetMusicSettings() {
  LogStep(QStringLiteral("Adjust sheet music settings"));
  ShowSaveAsDialog(true, true);
}

void MainWindow::on_action_sheet_music_settings_triggered() { SheetMusicSettings(); }

void MainWindow::on_action_print_triggered() {
  if (!current_job_) return;
  job_manager_->SaveSheetMusic(true, true, current_job_);
}

void MainWindow::on_action_sheet_music_triggered() { ShowSheetMusic(); }

void MainWindow::CheckForUpdates() {
  LogStep(QStringLiteral("Check for updates"));
  job_manager_->CheckForUpdates(true);
}

void MainWindow::on_action_check_for_updates_triggered() { CheckForUpdates(); }

void MainWindow::on_action_contents_triggered() {
  LogStep(QStringLiteral("Documentation"));
  OpenUrl(documentation_url);
}

void MainWindow::SendFeedback() {
  if (feedback_open_ || !dialogs_.run_feedback) return;
  LogStep(QStringLiteral("Feedback"));
  feedback_open_ = true;
  dialogs_.run_feedback();
  feedback_open_ = false;
}

void MainWindow::on_action_send_feedback_triggered() { SendFeedback(); }

void MainWindow::on_action_application_data_folder_triggered() {
  const QString path = QDir(paths_->data_path).absolutePath();
  LogStep(QStringLiteral("Show application data folder=%1").arg(path));
  Message(path.toStdString(), false);
}

void MainWindow::ShowAbout() {
  LogStep(QStringLiteral("About"));
  if (dialogs_.run_about) dialogs_.run_about();
}

void MainWindow::on_action_about_triggered() { ShowAbout(); }

void MainWindow::on_action_preferences_triggered() {
  LogStep(QStringLiteral("Preferences"));
  const bool do_re_mi = preferences_->do_re_mi;
  if (dialogs_.run_preferences) dialogs_.run_preferences();
  if (preferences_->do_re_mi != do_re_mi) {
    note_names_.BuildTables();
    display_manager_->RefreshAfterPreferences();
  }
  SavePreferences();
  // The processing thread works from its own copy; without this the next song would still
  // follow the old choices (opening the viewer after processing, say) until a restart.
  job_manager_->PublishPreferences();
}

void MainWindow::on_action_keyboard_shortcuts_triggered() {
  LogStep(QStringLiteral("Keyboard shortcuts menu"));
  const QSize icon(static_cast<int>(0.6 * icon_size_.width() + 0.5), static_cast<int>(0.6 * icon_size_.height() + 0.5));
  if (dialogs_.run_shortcuts) dialogs_.run_shortcuts(icon);
  SavePreferences();
}
