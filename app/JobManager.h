#pragma once
// The processing back end: one per process, on the main thread, held by std::shared_ptr.
// It owns the paths, preferences, language, log, job queue, web-service client and the
// JobProcessor on its own thread, and is the one object through which the rest of the
// program sees the pipeline: it re-emits the processor's signals on the main thread.
#include <QFile>
#include <QObject>
#include <QString>
#include <QTextStream>
#include <QThread>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/JobProcessor.h"
#include "app/language/LanguageStrings.h"
#include "model/AppPaths.h"
#include "model/JobTasks.h"
#include "model/Preferences.h"
#include "net/ServerAPI.h"

class QTemporaryDir;
struct Spectrogram;
class TranscriptionJob;

class JobManager : public QObject {
  Q_OBJECT

 public:
  // An empty override makes the executable's folder the install folder. Returns with the
  // processing thread running and waiting for work.
  JobManager(bool headless, const QString& install_dir_override);
  ~JobManager() override;

  // Opens the log and marks start-up done so queued jobs reach the processor. Returns true
  // when the program is to end at once.
  bool StartupTasks();

  std::shared_ptr<TranscriptionJob> CreateJob();
  void AddJob(std::shared_ptr<TranscriptionJob> job);
  void RemoveJob(std::shared_ptr<TranscriptionJob> job);
  void QuitWhenJobDone(std::shared_ptr<TranscriptionJob> job);
  bool HasQueuedJobs() const;
  bool HasOtherQueuedJobs(const std::shared_ptr<TranscriptionJob>& job) const;
  // Cancels the queue (and `job`), sends the usage log when allowed, closes the log and
  // stops the processing thread. Acts only the first time.
  void Shutdown(std::shared_ptr<TranscriptionJob> job);
  void SendUsageLog(bool send_usage_information);

  // Any thread: one entry in the log file and the run's in-memory log.
  void WriteLog(QString message);
  static QString DecodeLastLogLine(const QString& log_text);

  void OnMessage(const std::string& message, bool is_fatal_error);
  bool AskQuestion(QString text, QString title);
  void RenderPdf(std::shared_ptr<TranscriptionJob> job);
  QTemporaryDir* TempDir();

  // The exit code a headless run reports: non-zero when its job failed or any problem was
  // reported, so scripts can tell.
  int HeadlessExitCode() const { return headless_failed_ ? 1 : 0; }

  // For tests: replaces the processing steps (must be set before jobs are added).
  void SetPipelineForTesting(JobProcessor::Pipeline pipeline);

  AppPaths app_paths_;
  Preferences preferences_;
  LanguageStrings language_strings_;
  bool startup_done_ = false;
  bool crash_found_ = false;

 signals:
  void NewPendingJob(std::shared_ptr<TranscriptionJob> job);
  void StartedJob(std::shared_ptr<TranscriptionJob> job);
  void CancelledJob(std::shared_ptr<TranscriptionJob> job);
  void ProgressUpdate(std::shared_ptr<TranscriptionJob> job, JobTasks::Tasks task, int finished,
                      int count, double job_fraction);
  void AudioReady(std::shared_ptr<TranscriptionJob> job);
  void SpectrogramReady(bool display_to_user, bool add_to_gui, const Spectrogram* spectrogram);
  void NotesReady(std::shared_ptr<TranscriptionJob> job);
  void SheetMusicReady(bool open_when_done, bool print_when_done, QString sheet_music_filename,
                       std::shared_ptr<TranscriptionJob> job);
  void FinishedJob(std::shared_ptr<TranscriptionJob> job);

 private:
  void ConnectProcessor();

  QString run_log_;
  std::unique_ptr<QFile> log_file_;
  std::unique_ptr<QTextStream> log_stream_;
  mutable std::recursive_mutex jobs_mutex_;
  std::vector<std::shared_ptr<TranscriptionJob>> jobs_;
  QThread processing_thread_;
  ServerAPI server_api_;
  JobProcessor job_processor_;
  std::mutex log_mutex_;
  bool headless_;
  bool exited_ = false;
  bool headless_failed_ = false;
};
