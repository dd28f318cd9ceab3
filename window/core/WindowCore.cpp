#include "window/core/WindowCore.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <iostream>

#include "app/manager/JobManager.h"
#include "app/manager/QueuedRange.h"
#include "model/job/FileQueueItem.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/Preferences.h"
#include "model/util/SystemStatus.h"
#include "window/web/OpenWebPage.h"

namespace {

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

WindowCore::WindowCore(std::shared_ptr<JobManager> job_manager, std::shared_ptr<TranscriptionJob> startup_job)
    : QMainWindow(nullptr),
      job_manager_(std::move(job_manager)),
      startup_job_(std::move(startup_job)),
      strings_(&job_manager_->language_strings_),
      paths_(&job_manager_->app_paths_),
      preferences_(&job_manager_->preferences_),
      note_names_(preferences_) {
  RemoveOldOutsideViewerCopies();
}

WindowCore::~WindowCore() {
  // The shutdown cancels the queue, and each cancellation comes back here synchronously, so
  // it runs while the current job and the rows still exist.
  job_manager_->Shutdown(current_job_);
  current_job_.reset();
  for (FileQueueItem* item : queue_items_) delete item;
  queue_items_.clear();
}

void WindowCore::LogStep(const QString& text) { job_manager_->WriteLog(text); }

void WindowCore::OpenUrl(const QString& url) {
  OpenWebPage(url, [this](const QString& text) { LogStep(text); });
}

void WindowCore::Message(const std::string& text, bool is_fatal_error) {
  job_manager_->OnMessage(text, is_fatal_error);
}

void WindowCore::SavePreferences() {
  const SettingsWrite written = preferences_->Save(shortcut_actions_);
  if (written == SettingsWrite::kWritten) return;
  const bool lock = written == SettingsWrite::kLockInTheWay;
  const QString file = preferences_->settings_path;
  LogStep(lock ? QStringLiteral("Preferences not saved: their lock is in the way")
               : QStringLiteral("Preferences not saved: their file could not be written, file=") + file);
  if (preferences_unsaved_said_) return;
  preferences_unsaved_said_ = true;
  const QString name = QDir::toNativeSeparators(lock ? file + QStringLiteral(".lock") : file);
  Message((lock ? strings_->PREFERENCES_NOT_SAVED : strings_->PREFERENCES_NOT_WRITTEN) + name.toStdString(), false);
}

void WindowCore::TakeTypedNumber() {
  auto* box = qobject_cast<QAbstractSpinBox*>(QApplication::focusWidget());
  if (box && isAncestorOf(box)) box->interpretText();
}

bool WindowCore::AskSaveChanges() {
  TakeTypedNumber();
  if (!current_job_ || current_job_->closed || !current_job_->has_unsaved_changes) return true;
  const auto answer = QMessageBox::question(this, Text(strings_->GUI_WINDOW_TITLE_CONFIRM),
                                            Text(strings_->SAVE_UNSAVED_CHANGES),
                                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Yes) {
    if (!editing_enabled_) {
      // Still processing: there is nothing the save dialog could write yet, and going on
      // would drop the work the user just asked to keep.
      Message(strings_->SAVE_AFTER_PROCESSING, false);
      return false;
    }
    StoreViewState();
    ShowSaveAsDialog(false, false);
    // A save that was cancelled or failed leaves the flag set: closing now would lose the
    // edits the user just asked to keep.
    if (current_job_->has_unsaved_changes) return false;
  } else if (answer != QMessageBox::No) {
    return false;
  }
  current_job_->SetHasUnsavedChanges(false, true);
  return true;
}

void WindowCore::SubmitStartupJob() {
  if (!startup_job_) return;
  job_manager_->AddJob(startup_job_);
  startup_job_.reset();
}

void WindowCore::SetEditingEnabled(bool enabled) { editing_enabled_ = enabled; }

bool WindowCore::CloseFile() {
  if (!current_job_) return true;
  if (!current_job_->closed && !AskSaveChanges()) return false;
  LogStep(QStringLiteral("Closing the current file"));
  current_job_.reset();
  UpdateWindowTitle();
  SetEditingEnabled(false);
  return true;
}

void WindowCore::StartedJob(std::shared_ptr<TranscriptionJob> job) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  connect(job.get(), &TranscriptionJob::NewHasUnsavedChanges, this, &WindowCore::UpdateWindowTitle);
  QString input = job->input_filename;
  input.replace(QLatin1Char(','), QLatin1Char('_'));
  const RequestedRange asked = QueuedRangeOf(*job);
  LogStep(QStringLiteral("Run job: input_filename=%1, find_notes=%2, start_time=%3, stop_time=%4, "
                         "freq_resolution=%5, time_step=%6, thread_count=%7")
              // One substitution: a "%1" inside the file name must stay text. The range as asked:
              // the decoding thread is fitting the job's own to the audio meanwhile.
              .arg(input, QString::number(job->find_notes ? 1 : 0), QString::number(asked.start_time),
                   QString::number(asked.stop_time), QString::number(job->freq_resolution),
                   QString::number(job->time_step), QString::number(job->thread_count)));
  if (!job->queue_item) ShowQueueItem(job, true);
  int used = 0;
  int available = 0;
  int total = 0;
  if (MemoryStatusMb(&used, &available, &total)) {
    LogStep(QStringLiteral("Job start: RAM_available=%1 / %2 MB").arg(available).arg(total));
  }
  if (!CloseFile()) {
    // The user cancelled the save question: the edited file stays, so the new job cannot
    // be shown and is cancelled (its row goes with the cancellation).
    LogStep(QStringLiteral("Kept the edited file: cancelling the new job"));
    job->Cancel(job);
    return;
  }
  last_progress_ = 0;
  current_job_ = job;
  SetQueueProgress(0);
  UpdateWindowTitle();
}

void WindowCore::FinishedJob() {
  LogStep(QStringLiteral("Finished job"));
  if (!current_job_) return;
  const double seconds = (current_job_->finished_ms - current_job_->started_ms) / 1000.0;
  const QString status = Text(strings_->GUI_STATUS_FINISHED).arg(seconds, 0, 'g', 5);
  std::cout << "min_available_mb=" << current_job_->min_available_mb << std::endl;
  std::cout << "total_memory_mb=" << current_job_->total_memory_mb << std::endl;
  std::cout << status.toStdString() << std::endl;
  ShowStatusMessage(status);
  RemoveQueueItem(current_job_);
  if (job_manager_->HasQueuedJobs()) {
    current_job_->Close();
  } else {
    SetEditingEnabled(true);
  }
}

bool WindowCore::event(QEvent* event) {
  // A window shown again (the updater's failure brings it back) may change them once more.
  if (event->type() == QEvent::Show) preferences_saved_at_close_ = false;
  if (event->type() == QEvent::FileOpen) {
    event->accept();
    AddFiles({static_cast<QFileOpenEvent*>(event)->file()});
    return true;
  }
  return QMainWindow::event(event);
}

void WindowCore::closeEvent(QCloseEvent* event) {
  if (saving_) {
    // The file being written is finished first; the window closes (or asks) right after.
    close_after_save_ = true;
    SaveNotUnderWay();
    event->ignore();
    return;
  }
  if (!AskSaveChanges()) {
    event->ignore();
    return;
  }
  preferences_->mainWindowGeometry = saveGeometry();
  preferences_->mainWindowState = saveState(0);
  CloseFile();
  // Written while the window still shows, so that a failure can still be told.
  SavePreferences();
  preferences_saved_at_close_ = true;
  event->accept();
}

void WindowCore::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }

void WindowCore::dropEvent(QDropEvent* event) {
  LogStep(QStringLiteral("Drag and drop"));
  const QMimeData* data = event->mimeData();
  if (!data->hasUrls()) return;
  // A link that names no local file stays as an empty entry: one such link alone then goes
  // to the open dialog like any unnamed recording, and the dialog asks for a real file.
  QStringList paths;
  for (const QUrl& url : data->urls()) paths << url.toLocalFile();
  paths.sort(Qt::CaseSensitive);
  AddFiles(paths);
  event->acceptProposedAction();
}
