#pragma once
// The processing back end: one per process, on the main thread, held by std::shared_ptr.
// It owns the paths, preferences, language, log, job queue, web-service client and the
// JobProcessor on its own thread, and is the one object through which the rest of the
// program sees the pipeline: it re-emits the processor's signals on the main thread.
#include <QFile>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/chores/ChoreServices.h"
#include "app/language/LanguageStrings.h"
#include "app/outputs/PdfRenderer.h"
#include "app/processor/JobProcessor.h"
#include "engine/workers/EventLoopThread.h"
#include "engine/workers/OrderedHandOff.h"
#include "model/job/JobTasks.h"
#include "model/settings/AppPaths.h"
#include "model/settings/Preferences.h"
#include "net/ServerAPI.h"

class QFont;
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

  // The chores between the command line and the first job: the crash-dump check (with a
  // window), a fresh log file (its user's alone to read), the machine facts, then start-up
  // marked done and the diagnostics line logged. The update check of the start comes later,
  // beside the window (RunStartupUpdateCheck). Returns false: nothing here ends the program.
  bool StartupTasks();
  // With a window, before the log is opened (its log lines wait for it): moves the program's
  // dumps out of the system dump folder (when there is one; nothing else is searched and
  // nothing is made there), offers every dump of the data folder once for upload (a declined
  // dump is deleted; consented ones wait for SendConsentedCrashReports) and adapts the viewer
  // and thread preferences after a crash. Without a service nothing is
  // offered: the dumps move to a folder of their own and the user is told where. True when
  // there were dumps.
  bool CheckCrashDumps();
  // With a window, once it shows: the dumps the user agreed to send at this start, each with
  // the log of the run that left it, each deleted the moment the service took it. Told once
  // for all of them when some were not sent; a dump whose upload failed at 3 starts in a row
  // is moved to "Crash reports", said once. When the program quits meanwhile the uploads end
  // at once, and the dumps not sent keep their try counts for the next start.
  void SendConsentedCrashReports();
  // Asks the web service for an update and, on the user's consent, starts the updater (true:
  // the program is quitting) or opens the download page (http or https only).
  // Before the updater road the window is closed through close_window (its save question
  // first); a refused close keeps the program running. A check asked for while another runs
  // sends nothing: the one running tells its outcome as to a user who asked.
  bool CheckForUpdates(bool asked_by_user);
  // True when the program is quitting (an updated image was started, or the user stopped the
  // tool); false when the tool failed: the window is back and the failure said.
  bool RunUpdater();
  // With a window, once it shows and the crash reports have gone: the update check of the
  // start, when the preferences or a crash found at this start ask for one.
  void RunStartupUpdateCheck();
  // The window's close, with its questions about unsaved edits; true when it closed.
  void SetWindowCloser(std::function<bool()> close_window) { close_window_ = std::move(close_window); }
  // Shows the window again after the updater road closed it and the update failed.
  void SetWindowReopener(std::function<void()> reopen_window) { reopen_window_ = std::move(reopen_window); }
  // With a window, as the event loop ends and the window still stands: the usage log's upload,
  // bounded, with a note that the program is finishing while it runs. Shutdown then sends
  // nothing more. From here on no message box and no question is shown (they are logged).
  void UploadUsageLogBeforeExit();
  // The feedback dialog's Send: on success the service's answer is shown and the dialog
  // is told to close.
  void SendFeedback(QString email, QString feedback);
  // A transcription the user agreed to contribute.
  void ContributeJob(std::shared_ptr<TranscriptionJob> job);

  std::shared_ptr<TranscriptionJob> CreateJob();
  // After the GUI thread changed the preferences (the preferences dialog, say): the
  // processing thread takes a copy when it is between jobs. It never reads the live record.
  void PublishPreferences();
  void AddJob(std::shared_ptr<TranscriptionJob> job);
  void RemoveJob(std::shared_ptr<TranscriptionJob> job);
  void QuitWhenJobDone(std::shared_ptr<TranscriptionJob> job);
  bool HasQueuedJobs() const;
  // False when the system refused the processing thread: no job can run this time.
  bool ProcessingThreadStarted() const { return processing_thread_started_; }
  bool HasOtherQueuedJobs(const std::shared_ptr<TranscriptionJob>& job) const;
  // Cancels the queue (and `job`), sends the usage log when allowed, closes the log and
  // stops the processing thread. Acts only the first time.
  void Shutdown(std::shared_ptr<TranscriptionJob> job);
  void SendUsageLog(bool send_usage_information);

  // Any thread: one entry in the log file and the run's in-memory log.
  void WriteLog(QString message);
  static QString DecodeLastLogLine(const QString& log_text);

  // Headless, both print at once on the sender's thread, so nothing said is lost when the
  // run ends; a message makes the run fail, a notice (a note on what was done) does not.
  // With a window they run on the main thread and show a message box, until the window has
  // closed (UploadUsageLogBeforeExit): then they are logged and AskQuestion answers no.
  void OnMessage(const std::string& message, bool is_fatal_error);
  void OnNotice(const std::string& message);
  bool AskQuestion(QString text, QString title);
  // GUI thread: writes the job's score into a folder of its own in the temporary folder and
  // has it rendered into the job's PDF path. Every call ends with the job's pdf_done set:
  // after the PDF was written, or after a message when it was not (no usable temporary
  // folder, no score, a page that failed, a download that broke off, or no end in time).
  void RenderPdf(std::shared_ptr<TranscriptionJob> job);
  // Installed once at start-up, before any job; without one no PDF can be made.
  void SetPdfRenderer(PdfRenderer renderer) { pdf_renderer_ = std::move(renderer); }
  // The updater window of the dialogs, which replaces the plain tool run: runs the update tool
  // and returns the image to start again (empty: nothing). Installed before the start-up chores.
  void SetAppImageUpdater(std::function<UpdateToolRun()> updater) { appimage_updater_ = std::move(updater); }
  // How long a render may take before it is given up (ms).
  void SetPdfRenderTimeoutMs(int ms) { pdf_render_timeout_ms_ = ms; }
  QTemporaryDir* TempDir();

  // The window's save and export entries: each runs the processor's writer on this thread
  // and is false when its file could not be written (the failure is reported as a message).
  bool SaveSheetMusic(bool open_when_done, bool print_when_done, std::shared_ptr<TranscriptionJob> job);
  // The project's slow half may go through run_slow (JobProcessor::SaveProject).
  bool SaveProject(std::shared_ptr<TranscriptionJob> job,
                   const JobProcessor::SlowStepRunner& run_slow = nullptr);
  bool SaveMidi(std::shared_ptr<TranscriptionJob> job);
  bool SaveSpectrogramCsv(std::shared_ptr<TranscriptionJob> job);

  // The exit code a headless run reports: non-zero when its job failed or any problem was
  // reported, so scripts can tell.
  int HeadlessExitCode() const { return headless_failed_ ? 1 : 0; }
  // Headless, any thread: one line on standard output, never interleaved with another.
  static void PrintLine(const std::string& text);

  // With a window: runs on the processing thread with each spectrogram announced for showing,
  // before its report is queued to the main thread, so that the window's slow work on it is
  // done there, beside its events. Empty (the default): nothing runs.
  using SpectrogramPreparer =
      std::function<void(const Spectrogram* spectrogram, const std::shared_ptr<TranscriptionJob>& job)>;
  void SetSpectrogramPreparer(SpectrogramPreparer prepare);

  // For tests: replaces the processing steps (must be set before jobs are added).
  void SetPipelineForTesting(JobProcessor::Pipeline pipeline);
  // For tests: replaces single steps of the pipeline (before jobs are added).
  void SetDriversForTesting(PipelineDrivers drivers);
  // For tests: fakes of the web service and of the desktop.
  void SetServiceRequestsForTesting(ServiceRequests requests) { service_requests_ = std::move(requests); }
  void SetDesktopActionsForTesting(DesktopActions actions) { desktop_actions_ = std::move(actions); }
  // The log of this run so far (encoded lines).
  QString RunLogForTesting() const { return run_log_; }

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
  void SpectrogramReady(bool display_to_user, bool add_to_gui, const Spectrogram* spectrogram,
                        std::shared_ptr<TranscriptionJob> job);
  void NotesReady(std::shared_ptr<TranscriptionJob> job);
  void SheetMusicReady(bool open_when_done, bool print_when_done, QString sheet_music_filename,
                       std::shared_ptr<TranscriptionJob> job);
  void FinishedJob(std::shared_ptr<TranscriptionJob> job);
  void CloseFeedbackDialog();

 private:
  void ConnectProcessor();
  // A message box's text as the screen can hold it (see ScreenFitText).
  QString BoxText(const QString& text, const QFont& font) const;
  void FillChoreServices();
  // The usage log's record and its upload, when allowed; SendUsageLog then closes the log.
  void SendUsageRecord(bool send_usage_information);

  // The file this run logs to: the data folder's log file for the run holding its lock, else
  // one of the run's own (see OwnLogPath).
  QString OwnLogPath();
  // Closes the log (later entries are dropped), removes a log file of the run's own and
  // gives the lock back; nothing the second time.
  void CloseLog();

  std::mutex preparer_mutex_;  // guards spectrogram_preparer_
  SpectrogramPreparer spectrogram_preparer_;
  // Carries each spectrogram's report, job and all, from the processing thread to this one.
  OrderedHandOff spectrogram_reports_;
  QString run_log_;
  std::unique_ptr<QLockFile> log_lock_;
  QString log_path_;
  std::unique_ptr<QFile> log_file_;
  std::unique_ptr<QTextStream> log_stream_;
  // Lines logged before the log was first opened (the crash check's), written into it then.
  static constexpr int kMaxEarlyLogLines = 1000;
  QStringList early_log_;
  bool log_opened_ = false;
  bool log_closed_ = false;
  // The dumps consented to at this start, with the last run's log, until they are sent.
  struct ConsentedDump {
    QString path;
    QString run_log;  // the log of the run that left it when it had one of its own, else empty
  };
  std::vector<ConsentedDump> consented_dumps_;
  QByteArray previous_log_;
  // The program began to quit while the crash reports were sent: the start's update check
  // is not made.
  bool start_cut_short_ = false;
  mutable std::recursive_mutex jobs_mutex_;
  std::vector<std::shared_ptr<TranscriptionJob>> jobs_;
  EventLoopThread processing_thread_;
  bool processing_thread_started_ = false;
  ServerAPI server_api_;
  JobProcessor job_processor_;
  std::mutex log_mutex_;
  bool headless_;
  bool exited_ = false;
  bool shutting_down_ = false;
  bool exit_upload_done_ = false;
  bool update_check_running_ = false;
  // The running update check's outcome is told as to a user who asked: they did, for it or
  // while it ran (the client reads it again when it tells a failure).
  bool update_check_asked_ = false;
  bool feedback_sending_ = false;
  bool window_closed_ = false;
  std::function<bool()> close_window_;
  std::function<void()> reopen_window_;
  PdfRenderer pdf_renderer_;
  std::function<UpdateToolRun()> appimage_updater_;
  int pdf_render_timeout_ms_ = 60000;
  int pdf_render_count_ = 0;
  ServiceRequests service_requests_;
  DesktopActions desktop_actions_;
  std::atomic<bool> headless_failed_{false};
};
