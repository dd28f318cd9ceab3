// The queue rows and the job manager's cancel and progress reports.
#include "app/language/LanguageStrings.h"
#include "app/manager/JobManager.h"
#include "model/job/FileQueueItem.h"
#include "model/job/TranscriptionJob.h"
#include "model/util/SystemStatus.h"
#include "window/core/WindowCore.h"

void WindowCore::ShowQueueItem(std::shared_ptr<TranscriptionJob> job, bool show) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (show) {
    auto* item = new FileQueueItem(job, nullptr);
    job->queue_item = item;
    queue_items_.insert(item);
    return;
  }
  queue_items_.erase(job->queue_item);
}

void WindowCore::RemoveQueueItem(std::shared_ptr<TranscriptionJob> job) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  FileQueueItem* item = job->queue_item;
  if (!item) return;
  ShowQueueItem(job, false);
  // The row's own cancel button may be what brought us here: it goes once that returns.
  item->deleteLater();
  job->queue_item = nullptr;
}

void WindowCore::CancelledJob(std::shared_ptr<TranscriptionJob> job) {
  LogStep(QStringLiteral("Cancelled job"));
  RemoveQueueItem(job);
  if (current_job_ && current_job_ == job) CloseFile();
}

void WindowCore::SetQueueProgress(int percent) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (current_job_ && current_job_->queue_item) current_job_->queue_item->SetProgress(percent);
}

namespace {

const std::string& TaskLabel(const partivox_strings::Strings& s, JobTasks::Tasks task) {
  switch (static_cast<int>(task)) {
    case JobTasks::RHYTHM: return s.GUI_STATUS_RHYTHM;
    case JobTasks::PREVIEW_SPECTROGRAM: return s.GUI_SPECTROGRAM_NAME_PREVIEW;
    case JobTasks::LEFT_SPECTROGRAM: return s.GUI_SPECTROGRAM_NAME_LEFT_CHANNEL;
    case JobTasks::RIGHT_SPECTROGRAM: return s.GUI_SPECTROGRAM_NAME_RIGHT_CHANNEL;
    case JobTasks::FINDING_NOTES: return s.GUI_STATUS_FINDING_NOTES;
    case JobTasks::SAVING_FILE: return s.GUI_STATUS_SAVING_FILE;
    case 7: return s.GUI_SPECTROGRAM_NAME_COMBINED_CHANNELS;  // the combined spectrogram again
    default: return s.GUI_STATUS_LOADING_AUDIO;
  }
}

}  // namespace

void WindowCore::ProgressUpdate(std::shared_ptr<TranscriptionJob> job, JobTasks::Tasks task, int finished,
                                int count, double job_fraction) {
  // Reports arrive late: the job may no longer be shown, or may have been cancelled.
  if (!job || job != current_job_ || job->cancelled) return;
  QString text = QString::fromStdString(TaskLabel(*strings_, task));
  if (count > 0) {
    const int percent = static_cast<int>(finished * 100.0 / count + 0.5);
    text += QStringLiteral(" %1%2 (%3 / %4)").arg(percent).arg(QStringLiteral("%")).arg(finished).arg(count);
  }
  ShowStatusMessage(text);
  if (job_fraction == -1.0) return;
  // The row never shows 100 while the job runs; it goes when the job ends.
  const int value = static_cast<int>(job_fraction * 99.0 + 0.5);
  SetQueueProgress(value);
  if (value == last_progress_) return;
  last_progress_ = value;
  int used = 0;
  int available = 0;
  int total = 0;
  if (!MemoryStatusMb(&used, &available, &total)) return;
  if (job->min_available_mb == -1 || job->min_available_mb > available) job->min_available_mb = available;
  job->total_memory_mb = total;
}
