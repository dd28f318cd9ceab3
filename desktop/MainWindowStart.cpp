/*
 * Builds the main window, ties it to its dialogs, the viewer and the note menu, and shows it; a
 * second entry runs the updater and sums up how it ended. The hooks are set before the window is
 * shown and before the startup job is submitted, so neither the user nor the job meets an empty
 * one. They capture plain pointers into the manager, which must therefore outlive them.
 */
#include "desktop/MainWindowStart.h"

#include <QTemporaryDir>
#include <QTimer>
#include <vector>

#include "app/manager/JobManager.h"
#include "desktop/FileDialogsWiring.h"
#include "dialogs/about/AboutDialog.h"
#include "dialogs/feedback/FeedbackDialog.h"
#include "dialogs/notemenu/NoteMenuKeeper.h"
#include "dialogs/preferences/PreferencesDialog.h"
#include "dialogs/shortcuts/ShortcutsDialog.h"
#include "dialogs/updater/AppImageUpdater.h"
#include "dialogs/updater/UpdateRestart.h"
#include "dialogs/viewer/Viewer.h"
#include "dialogs/viewer/ViewerKeeper.h"
#include "editor/display/DisplayManager.h"
#include "window/main/MainWindow.h"

namespace {

// The language table and the preferences are captured by address, so a dialog reads them as they
// stand when it opens, not as they were at startup. A dialog with the window as parent is still
// destroyed at the end of its own hook, which takes it off the window's child list.
WindowDialogs DialogsFor(MainWindow* w, JobManager* manager, ViewerKeeper* viewers) {
  LanguageStrings* strings = &manager->language_strings_;
  Preferences* preferences = &manager->preferences_;
  WindowDialogs dialogs;
  dialogs.open_viewer = [viewers](const QString& file, bool save_disabled, bool print_when_done, QSize icon_size) {
    viewers->Open(file, save_disabled, print_when_done, icon_size);
  };
  dialogs.close_viewer = [viewers]() { viewers->CloseViewer(); };
  dialogs.show_viewer = [viewers]() { viewers->ShowHeld(); };
  dialogs.run_about = [w, strings]() {
    AboutDialog about(strings, w);
    about.exec();
  };
  dialogs.run_feedback = [w, manager, strings]() {
    // Deleted only once its modal run has ended, never from inside its own signals.
    auto dialog = std::make_unique<FeedbackDialog>(strings, w);
    QObject::connect(dialog.get(), &FeedbackDialog::SendFeedback, manager, &JobManager::SendFeedback);
    // The manager ends the modal run through this connection: close() hides the dialog and exec()
    // returns. Both connections go with the dialog, so a later signal finds no dead receiver.
    QObject::connect(manager, &JobManager::CloseFeedbackDialog, dialog.get(), &QWidget::close);
    dialog->exec();
  };
  dialogs.run_preferences = [w, strings, preferences]() {
    PreferencesDialog dialog(preferences, strings, w);
    QObject::connect(&dialog, &PreferencesDialog::log_message, w, &WindowCore::LogStep);
    QObject::connect(&dialog, &PreferencesDialog::ui_scale_changed, w, &MainWindow::SetUiScale);
    dialog.exec();
  };
  dialogs.run_shortcuts = [w, strings, preferences](QSize icon_size) {
    std::vector<QAction*> actions(w->shortcut_actions_.begin(), w->shortcut_actions_.end());
    ShortcutsDialog dialog(icon_size, strings, actions, preferences);
    dialog.exec();
  };
  return dialogs;
}

}  // namespace

std::unique_ptr<QObject> StartMainWindow(std::shared_ptr<JobManager> job_manager,
                                         std::shared_ptr<TranscriptionJob> startup_job) {
  JobManager* manager = job_manager.get();
  auto window = std::make_unique<MainWindow>(job_manager, std::move(startup_job));
  MainWindow* w = window.get();
  w->file_dialogs_ = FileDialogsFor(w, manager);
  // The viewer's Save is the Export command: pending edits first, then the export dialog.
  ViewerKeeper::Hooks viewer_hooks{[w]() {
                                     w->Display()->CommitPendingActions();
                                     w->Export();
                                   },
                                   [w](const std::string& message, bool is_fatal_error) {
                                     w->Message(message, is_fatal_error);
                                   }};
  // A child of the window: it goes with it, after the window has saved the preferences.
  auto* viewers = new ViewerKeeper(w, &manager->app_paths_, &manager->language_strings_, &manager->preferences_,
                                   manager->TempDir()->path(), std::move(viewer_hooks));
  viewers->setParent(w);
  w->SetDialogs(DialogsFor(w, manager, viewers));
  // The editor's note menu, kept by a child of the window like the viewer.
  auto* note_menus = new NoteMenuKeeper(w);
  LanguageStrings* strings = &manager->language_strings_;
  // Filled by position: open, close, is it open, notes changed. The order must match the members
  // of note_menu_; close and notes changed have the same signature, so the compiler would not
  // notice them swapped.
  w->Display()->note_menu_ = {
      [note_menus, strings](const Note* note, const QString& title, std::shared_ptr<TranscriptionJob> job,
                            double ui_scale, const QPoint& screen_position) {
        note_menus->Open(note, strings, title, std::move(job), ui_scale, screen_position);
      },
      [note_menus]() { note_menus->Close(); },
      [note_menus]() { return note_menus->OpenMenu() != nullptr; },
      [note_menus]() { note_menus->OnNotesModified(); }};

  w->SetLanguage(manager->preferences_.language_string);
  w->show();
  // A zero timer fires only once the event loop runs. With w as its context the call is dropped if
  // the window is destroyed first.
  QTimer::singleShot(0, w, [w]() { w->SubmitStartupJob(); });
  return window;
}

// A run counts as failed when the tool never started, or when it finished without success. Started
// but not finished, as after a stop by the user, gives failed = false.
UpdateToolRun RunAppImageUpdater() {
  AppImageUpdater updater;
  updater.exec();
  const UpdateToolEnd& end = updater.End();
  UpdateToolRun run;
  run.restart = RestartProgram(end, updater.AppImagePath());
  // A tool the user stopped did not fail; one that could not start or ended badly did.
  run.failed = !end.started || (end.finished && !UpdateSucceeded(end));
  run.last_lines = LastLines(updater.Output(), kUpdateFailureLines);
  return run;
}
