// The queue rows and the job manager's cancel and progress reports.
#include "app/JobManager.h"
#include "model/job/FileQueueItem.h"
#include "model/job/TranscriptionJob.h"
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

void WindowCore::ProgressUpdate(std::shared_ptr<TranscriptionJob> job, JobTasks::Tasks task, int finished,
                                int count, double job_fraction) {
  if (job != current_job_) return;
  const int percent = static_cast<int>(job_fraction * 100.0);
  if (percent == last_progress_) return;
  last_progress_ = percent;
  SetQueueProgress(percent);
}
