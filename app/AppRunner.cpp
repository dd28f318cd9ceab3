#include "app/AppRunner.h"

#include <QApplication>
#include <cstring>

#include "app/JobManager.h"
#include "app/QueuedTypes.h"
#include "model/AppVersion.h"
#include "model/TranscriptionJob.h"
#include "params/NoteNetWeights.h"

namespace {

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
  // The window is not part of this build yet: every run takes the headless road.
  UseOffscreenWithoutDisplay();
  QApplication app(argc, argv);
  RegisterQueuedTypes();
  QCoreApplication::setApplicationVersion(VersionString());
  QCoreApplication::setApplicationName(QStringLiteral("Partivox"));
  job_manager_ = std::make_shared<JobManager>(true, install_dir_override_);
  InitNoteNetWeights();
  if (!ParseCommandLine(app)) return 0;
  if (job_manager_->StartupTasks()) return 0;
  if (start_job_) job_manager_->AddJob(start_job_);
  const int code = app.exec();
  return code;
}

bool AppRunner::ParseCommandLine(QApplication& app) {
  parser_.setApplicationDescription(QStringLiteral("Turns a recording of music into a piano score."));
  parser_.addHelpOption();
  parser_.addVersionOption();
  parser_.addPositionalArgument(QStringLiteral("source"), QStringLiteral("The file to transcribe."));
  parser_.addOption(QCommandLineOption({QStringLiteral("a"), QStringLiteral("headless")},
                                       QStringLiteral("Run without a window.")));
  parser_.process(app);
  const QStringList positional = parser_.positionalArguments();
  if (positional.isEmpty()) return false;
  start_job_ = job_manager_->CreateJob();
  start_job_->input_filename = positional.first();
  start_job_->quit_when_done = true;
  return true;
}
