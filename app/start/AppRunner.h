#pragma once
// The start-up object of the process: holds the run's JobManager, the headless flag, the
// job named on the command line and the command-line parser. main makes one and calls Exec.
#include <QByteArray>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "app/chores/UpdateToolRun.h"
#include "app/outputs/PdfRenderer.h"
#include "app/start/WindowStarter.h"

class JobManager;
class QCoreApplication;
class QTemporaryDir;
class TranscriptionJob;

class AppRunner {
 public:
  // `pdf_renderer` renders every PDF the run writes (the sheet-music page, which lives above
  // app/); empty, no PDF can be made.
  // `window_starter` builds the main window; empty, every run takes the headless road.
  AppRunner(const QString& install_dir_override, PdfRenderer pdf_renderer, WindowStarter window_starter = {});
  ~AppRunner();

  // The dialogs' updater window, handed to the JobManager before the start-up chores (whose
  // update check may start it): runs the update tool, returns the image to start again.
  void SetAppImageUpdater(std::function<UpdateToolRun()> updater) { appimage_updater_ = std::move(updater); }

  // Runs the whole program and returns the process exit code: 0 when everything asked for
  // was done, 1 when a run reported a problem, 2 when the command line was refused.
  int Exec(int argc, char** argv);

  static constexpr int kExitFailed = 1;
  static constexpr int kExitUsage = 2;

 private:
  // Declares and reads the options. Returns -1 when a job is to run, else the exit code of
  // a program that ends at once (help, version, a refused command line).
  int ParseCommandLine(QCoreApplication& app);
  // The run's end once the work is done: code, or, while a web-service exchange that Qt still
  // holds runs on, the process ends here with code, its own folders removed.
  int EndRun(int code);
  // Whether the files the run may hold open at once suffice for it (the limit raised where
  // it can be); when not, the message is said.
  bool OpenFilesSuffice();

  // Members are released in reverse order: the JobManager reference goes last.
  std::shared_ptr<JobManager> job_manager_;
  QString install_dir_override_;
  PdfRenderer pdf_renderer_;
  WindowStarter window_starter_;
  std::function<UpdateToolRun()> appimage_updater_;
  bool headless_ = false;
  // No window this run: headless asked for, no window to build, or no display to show it on.
  bool windowless_ = true;
  // Descriptors the starting program left open to the run (they count against its limit).
  int inherited_files_ = 0;
  std::shared_ptr<TranscriptionJob> start_job_;
  QCommandLineParser parser_;
  // The arguments as the system passed them, before Qt reads them as text.
  QList<QByteArray> given_arguments_;
  // Qt's runtime folder for a run without a display when the system gives none; removed
  // when the run ends, after the application object.
  std::unique_ptr<QTemporaryDir> runtime_dir_;
  // TMPDIR of a run without a window, removed with the runner.
  std::unique_ptr<QTemporaryDir> run_temp_dir_;
};
