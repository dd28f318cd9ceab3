#include "app/manager/JobManager.h"

#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <iostream>
#include <new>

#include "app/log/LogLine.h"
#include "app/manager/QueuedRange.h"
#include "app/manager/MessageBoxTitle.h"
#include "app/manager/ScreenFitText.h"
#include "app/outputs/PageEngineFileLimit.h"
#include "app/start/StartupDiagnostics.h"
#include "engine/workers/CompletionFlag.h"
#include "engine/workers/ThreadStart.h"
#include "formats/sheet/SheetMusic.h"
#include "formats/timebase/ExportGridNotes.h"
#include "model/job/MetaTypes.h"
#include "model/job/TranscriptionJob.h"
#include "model/tables/AppVersion.h"
#include "model/util/OutputFile.h"
#include "model/util/LockName.h"
#include "net/crash/DataFolderFile.h"

JobManager::JobManager(bool headless, const QString& install_dir_override)
    : QObject(nullptr),
      app_paths_(install_dir_override, QString()),
      preferences_(Preferences::Load(app_paths_.preferences_file)),
      language_strings_(app_paths_.languages_dir, preferences_.language_string, headless),
      server_api_(&language_strings_, &app_paths_),
      job_processor_(&language_strings_, &preferences_, &app_paths_),
      headless_(headless) {
  job_processor_.moveToThread(&processing_thread_);
  // With a window, the window keeps answering while the service takes its time.
  server_api_.SetKeepEventsRunning(!headless);
  // Without a window nothing shows the score a job writes for it after processing.
  job_processor_.SetScoresShown(!headless);
  ConnectProcessor();
  FillChoreServices();
  processing_thread_started_ = StartThread(processing_thread_);
}

JobManager::~JobManager() {
  Shutdown(nullptr);
  CloseLog();
}

void JobManager::PublishPreferences() {
  job_processor_.PublishPreferences(preferences_);
}

void JobManager::ConnectProcessor() {
  const auto queued = Qt::QueuedConnection;
  connect(this, &JobManager::NewPendingJob, &job_processor_, &JobProcessor::ProcessJob, queued);
  connect(&job_processor_, &JobProcessor::StartedJob, this, &JobManager::StartedJob, queued);
  connect(&job_processor_, &JobProcessor::ProgressUpdate, this, &JobManager::ProgressUpdate, queued);
  connect(&job_processor_, &JobProcessor::AudioReady, this, &JobManager::AudioReady, queued);
  // The preparer runs on the processing thread before the report is queued, so that the
  // report still reaches the main thread in its place among the others.
  connect(
      &job_processor_, &JobProcessor::SpectrogramReady, this,
      [this](bool display_to_user, bool add_to_gui, const Spectrogram* spectrogram,
             std::shared_ptr<TranscriptionJob> job) {
        SpectrogramPreparer prepare;
        {
          std::lock_guard<std::mutex> lock(preparer_mutex_);
          prepare = spectrogram_preparer_;
        }
        if (prepare && spectrogram && job && (display_to_user || add_to_gui)) prepare(spectrogram, job);
        spectrogram_reports_.Post([this, display_to_user, add_to_gui, spectrogram, job] {
          emit SpectrogramReady(display_to_user, add_to_gui, spectrogram, job);
        });
      },
      Qt::DirectConnection);
  connect(&job_processor_, &JobProcessor::NotesReady, this, &JobManager::NotesReady, queued);
  connect(&job_processor_, &JobProcessor::SheetMusicReady, this, &JobManager::SheetMusicReady,
          queued);
  // A finished job leaves the queue before anyone hears of it, and the quit comes last.
  connect(&job_processor_, &JobProcessor::FinishedJob, this, &JobManager::RemoveJob, queued);
  connect(&job_processor_, &JobProcessor::FinishedJob, this, &JobManager::FinishedJob, queued);
  connect(&job_processor_, &JobProcessor::FinishedJob, this, &JobManager::QuitWhenJobDone, queued);
  // Headless, messages print on the sender's thread: queued, a message could still wait in
  // a queue when the run ends.
  const auto messages = headless_ ? Qt::DirectConnection : queued;
  connect(&job_processor_, &JobProcessor::Message, this, &JobManager::OnMessage, messages);
  connect(&job_processor_, &JobProcessor::Notice, this, &JobManager::OnNotice, messages);
  connect(&job_processor_, &JobProcessor::SavePdf, this, &JobManager::RenderPdf, queued);
  connect(&job_processor_, &JobProcessor::LogStep, this, &JobManager::WriteLog, queued);
  connect(&server_api_, &ServerAPI::Message, this, &JobManager::OnMessage, queued);
  connect(&server_api_, &ServerAPI::LogStep, this, &JobManager::WriteLog, Qt::DirectConnection);
}

bool JobManager::StartupTasks() {
  // The crash check reads the previous run's log, so it comes before the log is emptied.
  crash_found_ = false;
  if (!headless_) crash_found_ = CheckCrashDumps();
  log_path_ = OwnLogPath();
  log_file_ = std::make_unique<QFile>(log_path_);
  // The log tells what the user did and which files: theirs alone to read (made private).
  // A link or a pipe in its place is left alone: the run then keeps its log in memory only.
  const int log_fd = OpenPlainFileToWrite(log_path_);
  if (log_fd >= 0 && log_file_->open(log_fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    log_stream_ = std::make_unique<QTextStream>(log_file_.get());
  } else if (log_fd >= 0) {
    ::close(log_fd);
  }
  {
    std::lock_guard<std::mutex> lock(log_mutex_);
    log_opened_ = true;
    for (const QString& plain : early_log_) {
      const QString line = QString::fromLatin1(logline::EncodeLine(plain));
      run_log_ += line;
      if (log_stream_) *log_stream_ << line;
    }
    if (log_stream_) log_stream_->flush();
    early_log_.clear();
  }
  server_api_.system_info_.EnsureCollected();
  // With a window the update check of the start runs beside the window, once it shows
  // (RunStartupUpdateCheck): a slow service never keeps the window from appearing.
  startup_done_ = true;
  const PipelineDrivers& drivers = job_processor_.Drivers();
  const bool gpu = drivers.gpu_available && drivers.gpu_available();
  WriteLog(StartupDiagnosticsLine(headless_, preferences_, server_api_.system_info_, app_paths_, gpu));
  for (const QString& key : preferences_.unreadable_keys) {
    WriteLog(QStringLiteral("Preferences: the stored value of %1 could not be read; using its default")
                 .arg(key));
  }
  return false;
}

QString JobManager::OwnLogPath() {
  // One log per running program. The window reads the log of its last run when it reports
  // that run's crash, so a headless run started beside the window must not empty the
  // window's log: the data folder's log file belongs to the run holding its lock (a lock
  // left by a program that died is taken over), and a run started while another holds it
  // writes a file of its own, removed when its log closes.
  const QString lock_path = app_paths_.log_file + QStringLiteral(".lock");
  // A lock name Qt could wait on for good (LockNameUsable) makes the lock another's.
  if (LockNameUsable(lock_path)) {
    log_lock_ = std::make_unique<QLockFile>(lock_path);
    log_lock_->setStaleLockTime(0);  // only a dead holder's lock is stale, however old
    if (log_lock_->tryLock(0)) return app_paths_.log_file;
  }
  log_lock_.reset();
  static std::atomic<int> runs{0};
  const QFileInfo shared(app_paths_.log_file);
  return shared.absoluteDir().absoluteFilePath(QStringLiteral("%1.%2-%3.%4")
                                                   .arg(shared.completeBaseName())
                                                   .arg(QCoreApplication::applicationPid())
                                                   .arg(++runs)
                                                   .arg(shared.suffix()));
}

void JobManager::CloseLog() {
  std::lock_guard<std::mutex> lock(log_mutex_);
  log_closed_ = log_opened_;
  if (log_stream_) {
    log_stream_.reset();
    log_file_->close();
    log_file_.reset();
    if (log_path_ != app_paths_.log_file) RemovePlainFile(log_path_);
  }
  log_lock_.reset();
}

std::shared_ptr<TranscriptionJob> JobManager::CreateJob() {
  auto job = std::make_shared<TranscriptionJob>(&language_strings_, &preferences_);
  connect(&job->note_data, &NoteData::LogStep, this, &JobManager::WriteLog);
  connect(&job->actions, &ActionQueue::LogStep, this, &JobManager::WriteLog);
  job->creator_version = VersionString().toStdString();
  job->export_format = preferences_.export_format_enum;
  job->export_settings = preferences_.export_settings;
  job->thread_count = preferences_.thread_count;
  return job;
}

void JobManager::AddJob(std::shared_ptr<TranscriptionJob> job) {
  std::lock_guard<std::recursive_mutex> lock(jobs_mutex_);
  connect(job.get(), &TranscriptionJob::Cancelled, this, &JobManager::CancelledJob);
  connect(job.get(), &TranscriptionJob::Cancelled, this, &JobManager::RemoveJob);
  connect(job.get(), &TranscriptionJob::Cancelled, this, &JobManager::QuitWhenJobDone,
          Qt::QueuedConnection);
  for (const auto& queued : jobs_) queued->Close();
  KeepQueuedRange(*job);
  jobs_.push_back(job);
  if (startup_done_) emit NewPendingJob(job);
}

void JobManager::RemoveJob(std::shared_ptr<TranscriptionJob> job) {
  std::lock_guard<std::recursive_mutex> lock(jobs_mutex_);
  for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
    if (it->get() == job.get()) {
      jobs_.erase(it);
      break;
    }
  }
}

void JobManager::QuitWhenJobDone(std::shared_ptr<TranscriptionJob> job) {
  if (!job->quit_when_done) return;
  // Printing the audio length ends the job on purpose; any other cancellation is a failure.
  if (headless_ && job->cancelled && !job->print_audio_length) headless_failed_ = true;
  // Waits for the processing thread, so whatever the job still says is printed first.
  Shutdown(nullptr);
  // A length asked for is a failure when there is none, whether a window could show or not.
  if (job->print_audio_length && !job->audio_ready) headless_failed_ = true;
  QCoreApplication::exit(HeadlessExitCode());
}

bool JobManager::HasQueuedJobs() const { return !jobs_.empty(); }

bool JobManager::HasOtherQueuedJobs(const std::shared_ptr<TranscriptionJob>& job) const {
  for (const auto& queued : jobs_) {
    if (queued.get() != job.get()) return true;
  }
  return false;
}

void JobManager::Shutdown(std::shared_ptr<TranscriptionJob> job) {
  std::lock_guard<std::recursive_mutex> lock(jobs_mutex_);
  if (exited_ || shutting_down_) return;
  // The usage log's exchange may run events: none of them may start a second shutdown.
  shutting_down_ = true;
  if (!exit_upload_done_) WriteLog(QStringLiteral("Exiting"));
  // Cancelling re-enters RemoveJob, so walk a copy of the queue.
  const std::vector<std::shared_ptr<TranscriptionJob>> queued = jobs_;
  for (const auto& j : queued) j->Cancel(j);
  jobs_.clear();
  if (job) job->Cancel(job);
  if (QThread::currentThread()->eventDispatcher()) {
    // Here the window may be half torn down: no events run during this upload.
    server_api_.SetKeepEventsRunning(false);
    try {
      SendUsageLog(preferences_.send_usage_information && !exit_upload_done_);
    } catch (const std::bad_alloc&) {
    }
  }
  // A PDF render needs this thread's event loop, which runs no more: release the processor.
  job_processor_.AbandonPdfWaits();
  processing_thread_.Join();
  exited_ = true;
}

void JobManager::WriteLog(QString message) {
  std::lock_guard<std::mutex> lock(log_mutex_);
  if (!log_opened_) {
    // The crash check runs before the log is opened (it reads the last run's): what it says
    // waits for the new log.
    if (early_log_.size() < kMaxEarlyLogLines) {
      early_log_ << logline::PlainLine(QDateTime::currentMSecsSinceEpoch(), message);
    }
    return;
  }
  // Nothing is kept once the log has been closed. A log whose file was refused stays in
  // memory, for the usage log.
  if (log_closed_) return;
  const QString plain = logline::PlainLine(QDateTime::currentMSecsSinceEpoch(), message);
  const QByteArray line = logline::EncodeLine(plain);
  if (log_stream_) {
    *log_stream_ << QString::fromLatin1(line);
    log_stream_->flush();
  }
  run_log_ += QString::fromLatin1(line);
}

void JobManager::SetSpectrogramPreparer(SpectrogramPreparer prepare) {
  std::lock_guard<std::mutex> lock(preparer_mutex_);
  spectrogram_preparer_ = std::move(prepare);
}

QString JobManager::DecodeLastLogLine(const QString& log_text) {
  return logline::DecodeLastLine(log_text);
}

void JobManager::PrintLine(const std::string& text) {
  static std::mutex print_mutex;
  std::lock_guard<std::mutex> lock(print_mutex);
  std::cout << text << std::endl;
}

void JobManager::OnMessage(const std::string& message, bool is_fatal_error) {
  if (headless_) {
    // Headless, every message is a problem report: the run must not look successful.
    headless_failed_ = true;
    PrintLine(message);
    return;
  }
  if (window_closed_) {
    // Nobody is there to answer: a box now would keep the process alive until clicked.
    WriteLog(QStringLiteral("Message not shown, the window has closed: is_fatal_error=%1, text=%2")
                 .arg(is_fatal_error ? 1 : 0)
                 .arg(QString::fromStdString(message)));
    return;
  }
  WriteLog(QStringLiteral("Message: is_fatal_error=%1, text=%2")
               .arg(is_fatal_error ? 1 : 0)
               .arg(QString::fromStdString(message)));
  QMessageBox box;
  SetMessageBoxTitle(box);
  // Texts may carry the service's words or file names: shown as written, never as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(BoxText(QString::fromStdString(message), box.font()));
  box.exec();
  if (is_fatal_error) {
    WriteLog(QStringLiteral("Error exit"));
    QCoreApplication::exit(1);
  }
}

void JobManager::OnNotice(const std::string& message) {
  if (headless_) {
    PrintLine(message);
    return;
  }
  OnMessage(message, false);
}

QString JobManager::BoxText(const QString& text, const QFont& font) const {
  const QWidget* window = QApplication::activeWindow();
  const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return text;
  return ScreenFitText(text, font, screen->availableGeometry(),
                       QString::fromStdString(language_strings_.Snapshot()->MESSAGE_CUT));
}

bool JobManager::AskQuestion(QString text, QString title) {
  if (window_closed_) {
    WriteLog(QStringLiteral("Question not asked, the window has closed: ") + title);
    return false;
  }
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  box.setDefaultButton(QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.setText(BoxText(text, box.font()));
  SetMessageBoxTitle(box, title);
  return box.exec() == QMessageBox::Ok;
}

void JobManager::RenderPdf(std::shared_ptr<TranscriptionJob> job) {
  auto release = [job]() {
    if (job->pdf_done) job->pdf_done->Set();
  };
  const std::string write_failed = language_strings_.Snapshot()->FILE_WRITE_FAILED;
  const QString pdf_path = job->output_paths[TranscriptionJob::kSlotPdf];
  if (OutputKindOf(pdf_path) == OutputKind::kUnwritable) {
    WriteLog(QStringLiteral("PDF not written: the path is neither a file nor a device or pipe"));
    OnMessage(write_failed + pdf_path.toStdString(), false);
    release();
    return;
  }
  if (!FileSizeLimitAllowsThePageEngine()) {
    WriteLog(QStringLiteral("PDF not written: the file-size limit is below what the page engine needs"));
    OnMessage(write_failed + pdf_path.toStdString(), false);
    release();
    return;
  }
  QTemporaryDir* temp_dir = TempDir();
  if (!temp_dir->isValid()) {
    OnMessage(write_failed + temp_dir->path().toStdString(), false);
    release();
    return;
  }
  // A folder of its own per render: a render never reads a score that a later one replaces.
  const QString folder = temp_dir->filePath(QStringLiteral("pdf-%1").arg(++pdf_render_count_));
  if (!QDir().mkpath(folder)) {
    OnMessage(write_failed + folder.toStdString(), false);
    release();
    return;
  }
  if (!pdf_renderer_) {
    WriteLog(QStringLiteral("No PDF renderer installed"));
    OnMessage(write_failed + pdf_path.toStdString(), false);
    release();
    return;
  }
  const QString xml_path = folder + QStringLiteral("/temp.xml");
  std::vector<MergedNote> merged;  // told by the PDF's name once it stands
  {
    // The score the page reads is ours, not the user's: a write that fails is the PDF's.
    SheetMusic writer(job);
    bool score_failed = false;
    connect(
        &writer, &SheetMusic::Message, this,
        [this, &score_failed](const std::string& message, bool) {
          WriteLog(QStringLiteral("PDF not written: ") + QString::fromStdString(message));
          score_failed = true;
        },
        Qt::DirectConnection);
    if (!writer.WriteMusicXml(xml_path)) {
      // A cancelled job writes nothing and says nothing.
      if (score_failed) OnMessage(write_failed + pdf_path.toStdString(), false);
      release();
      return;
    }
    merged = writer.MergedNotes();
  }
  // The page saves by renaming its download over the path: a device or a pipe gets the PDF
  // made in the render's folder, then written into it.
  const bool into_stream = OutputKindOf(pdf_path) == OutputKind::kStream;
  const QString render_path = into_stream ? folder + QStringLiteral("/output.pdf") : pdf_path;
  auto ended_once = std::make_shared<bool>(false);
  PdfRenderEnded ended = [this, job, pdf_path, render_path, write_failed, ended_once, release, merged = std::move(merged)](
                             bool saved, const QString& problem) {
    if (*ended_once) return;
    *ended_once = true;
    QString why = problem;
    if (saved && render_path != pdf_path) {
      QFile made(render_path);
      saved = made.open(QIODevice::ReadOnly) && WriteOutput(pdf_path, made.readAll());
      if (!saved) why = QStringLiteral("the PDF could not be written into the device or pipe");
    }
    if (!saved) {
      WriteLog(QStringLiteral("PDF not written: ") + why);
      OnMessage(write_failed + pdf_path.toStdString(), false);
    }
    // Worded while the job is still held, and said once it is released: the processing thread
    // need not wait while a box is open, and goes on with the job.
    const std::string notice =
        saved && !merged.empty() ? MergedNotesNotice(*job, merged, pdf_path.toStdString()) : std::string();
    release();
    if (!notice.empty()) OnNotice(notice);
  };
  QObject* render = pdf_renderer_(&app_paths_, folder, xml_path, render_path, ended);
  // A page that never hands its PDF back must not hold the job for ever.
  QTimer::singleShot(pdf_render_timeout_ms_, render, [render, ended]() {
    ended(false, QStringLiteral("no PDF within the time limit"));
    render->deleteLater();
  });
}

bool JobManager::SaveSheetMusic(bool open_when_done, bool print_when_done,
                                std::shared_ptr<TranscriptionJob> job) {
  return job_processor_.SaveSheetMusic(std::move(job), open_when_done, print_when_done);
}

bool JobManager::SaveProject(std::shared_ptr<TranscriptionJob> job,
                             const JobProcessor::SlowStepRunner& run_slow) {
  return job_processor_.SaveProject(std::move(job), run_slow);
}

bool JobManager::SaveMidi(std::shared_ptr<TranscriptionJob> job) {
  return job_processor_.SaveMidi(std::move(job));
}

bool JobManager::SaveSpectrogramCsv(std::shared_ptr<TranscriptionJob> job) {
  return job_processor_.WriteSpectrogramCsv(std::move(job));
}

QTemporaryDir* JobManager::TempDir() { return job_processor_.TempDir(); }

void JobManager::SetPipelineForTesting(JobProcessor::Pipeline pipeline) {
  job_processor_.SetPipeline(std::move(pipeline));
}

void JobManager::SetDriversForTesting(PipelineDrivers drivers) {
  job_processor_.SetDrivers(std::move(drivers));
}
