#include "app/AppRunner.h"

#include <QCoreApplication>
#include <cstring>
#include <iostream>

#include "app/CommandLine.h"
#include "app/JobManager.h"
#include "app/QtPartivoxApp.h"
#include "app/QueuedTypes.h"
#include "model/tables/AppConstants.h"
#include "model/tables/AppVersion.h"
#include "model/job/TranscriptionJob.h"
#include "params/NoteNetWeights.h"

namespace {

// The main window is not part of this build: every run takes the headless road, and a
// job always ends the program when it is done.
constexpr bool kHasMainWindow = false;

bool IsHeadless(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "-a") == 0 || std::strcmp(argv[i], "--headless") == 0) return true;
  }
  return false;
}

// A run without a window must not need a display: fall back to the offscreen platform.
void UseOffscreenWithoutDisplay() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
}

}  // namespace

AppRunner::AppRunner(const QString& install_dir_override)
    : install_dir_override_(install_dir_override) {}

int AppRunner::Exec(int argc, char** argv) {
  headless_ = IsHeadless(argc, argv);
  const bool windowless = headless_ || !kHasMainWindow;
  if (windowless) UseOffscreenWithoutDisplay();
  QtPartivoxApp app(argc, argv);
  RegisterQueuedTypes();
  QCoreApplication::setApplicationVersion(VersionString());
  QCoreApplication::setApplicationName(application_name);
  job_manager_ = std::make_shared<JobManager>(windowless, install_dir_override_);
  InitNoteNetWeights();
  if (!ParseCommandLine(app)) {
    // Started without a source and without the headless switch, a user expects the window;
    // until it exists, say how to use the program instead.
    if (!headless_ && parser_.positionalArguments().isEmpty()) {
      std::cout << "No source file given. Example: partivox -a song.wav -x score.xml "
                   "(partivox --help lists every option)"
                << std::endl;
    }
    return 0;
  }
  if (job_manager_->StartupTasks()) return 0;
  job_manager_->AddJob(start_job_);
  const int code = app.exec();
  return code != 0 ? code : job_manager_->HeadlessExitCode();
}

bool AppRunner::ParseCommandLine(QCoreApplication& app) {
  DeclareCommandLine(parser_);
  parser_.process(app);
  return MakeStartJob(parser_, headless_ || !kHasMainWindow, *job_manager_, &start_job_);
}
