/*
 * Assembles the main window, its viewer keeper and the callbacks between them, then shows the
 * window and queues the startup job. Window and keeper reach each other through bare pointers,
 * which hold because the keeper becomes the window's child.
 */
#include "dialogs/wiring/MainWindowStart.h"

#include <QTemporaryDir>
#include <QTimer>

#include "app/JobManager.h"
#include "dialogs/viewer/Viewer.h"
#include "dialogs/viewer/ViewerKeeper.h"
#include "window/main/MainWindow.h"

std::unique_ptr<QObject> StartMainWindow(std::shared_ptr<JobManager> job_manager,
                                         std::shared_ptr<TranscriptionJob> startup_job) {
  JobManager* manager = job_manager.get();
  // The job manager is copied in, not moved, so the window shares its ownership; the startup job
  // is handed over.
  auto window = std::make_unique<MainWindow>(job_manager, std::move(startup_job));
  MainWindow* w = window.get();
  // A child of the window: it goes with it, after the window has saved the preferences.
  auto* viewers = new ViewerKeeper(w, &manager->app_paths_, &manager->language_strings_, &manager->preferences_,
                                   manager->TempDir()->path(),
                                   {[w]() { w->ShowSaveAsDialog(true, false); },
                                    [w](const std::string& message, bool is_fatal_error) {
                                      w->Message(message, is_fatal_error);
                                    }});
  // The keeper's constructor gives QObject no parent, so this call is what makes the window delete
  // it.
  viewers->setParent(w);
  WindowDialogs dialogs;
  dialogs.open_viewer = [viewers](const QString& file, bool save_disabled, bool print_when_done, QSize icon_size) {
    viewers->Open(file, save_disabled, print_when_done, icon_size);
  };
  dialogs.close_viewer = [viewers]() { viewers->CloseViewer(); };
  dialogs.show_viewer = [viewers]() { viewers->ShowHeld(); };
  w->SetDialogs(std::move(dialogs));

  w->SetLanguage(manager->preferences_.language_string);
  w->show();
  // Runs once the event loop turns, after this function has returned; with w as context it is
  // dropped if the window is gone by then.
  QTimer::singleShot(0, w, [w]() { w->SubmitStartupJob(); });
  return window;
}
