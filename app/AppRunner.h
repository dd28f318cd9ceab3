#pragma once
// The start-up object of the process: holds the run's JobManager, the headless flag, the
// job named on the command line and the command-line parser. main makes one and calls Exec.
#include <QCommandLineParser>
#include <QString>
#include <memory>

class JobManager;
class QCoreApplication;
class TranscriptionJob;

class AppRunner {
 public:
  explicit AppRunner(const QString& install_dir_override);

  // Runs the whole program and returns the process exit code.
  int Exec(int argc, char** argv);

 private:
  // Declares and reads the options; false when the program is to end at once.
  bool ParseCommandLine(QCoreApplication& app);

  // Members are released in reverse order: the JobManager reference goes last.
  std::shared_ptr<JobManager> job_manager_;
  QString install_dir_override_;
  bool headless_ = false;
  std::shared_ptr<TranscriptionJob> start_job_;
  QCommandLineParser parser_;
};
