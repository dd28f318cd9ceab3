// What the back end sends the web service itself: the run's usage log at exit, feedback
// and contributed transcriptions.
#include "app/JobManager.h"
#include "model/tables/AppConstants.h"
#include "model/tables/AppVersion.h"

void JobManager::SendUsageLog(bool send_usage_information) {
  if (send_usage_information && !run_log_.isEmpty()) {
    // Built before the exchange: its own log lines end the file but are not uploaded.
    SessionLogRecord record;
    record.log_base64 = run_log_.toUtf8().toBase64().toStdString();
    SystemInfo& facts = server_api_.system_info_;
    facts.EnsureCollected();
    record.version = VersionString().toStdString();
    record.csproduct_uuid = facts.csproduct_uuid_;
    record.os = facts.os_;
    record.build_os = platform_tag.toStdString();
    if (service_requests_.send_session_log) service_requests_.send_session_log(record);
    run_log_.clear();
  }
  // The processing thread may still log through a job's note store: close under the lock.
  std::lock_guard<std::mutex> lock(log_mutex_);
  if (log_stream_) {
    log_stream_.reset();
    log_file_->close();
    log_file_.reset();
  }
}

void JobManager::SendFeedback(QString email, QString feedback) {
  FeedbackRecord record;
  record.feedback = feedback.toStdString();
  record.email = email.toStdString();
  record.language = language_strings_.CurrentLanguage();
  SystemInfo& facts = server_api_.system_info_;
  facts.Collect();
  record.machine_uuid = facts.csproduct_uuid_;
  record.os_name = facts.os_name_;
  record.platform_tag = platform_tag.toStdString();
  record.version = VersionString().toStdString();
  std::string answer;
  if (!service_requests_.send_feedback || !service_requests_.send_feedback(record, answer, true)) return;
  OnMessage(language_strings_.Snapshot()->FEEDBACK_SENT_SUCCESSFUL + answer, false);
  emit CloseFeedbackDialog();
}

void JobManager::ContributeJob(std::shared_ptr<TranscriptionJob> job) {
  // The window offers the command only with a job shown.
  if (!job || !service_requests_.upload_contribution) return;
  service_requests_.upload_contribution(job);
}
