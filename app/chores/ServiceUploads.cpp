// What the back end sends the web service itself: the run's usage log at exit, feedback
// and contributed transcriptions.
#include <QLabel>
#include <QTimer>

#include "app/chores/ServiceText.h"
#include "app/manager/JobManager.h"
#include "model/tables/AppConstants.h"
#include "model/tables/AppVersion.h"

namespace {

constexpr int kFinishingNoteDelayMs = 300;

}  // namespace

void JobManager::SendUsageLog(bool send_usage_information) {
  SendUsageRecord(send_usage_information);
  // The processing thread may still log through a job's note store: closed under the lock.
  CloseLog();
}

void JobManager::SendUsageRecord(bool send_usage_information) {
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
  // The window answers while the feedback travels: a second Send must not send it twice.
  if (feedback_sending_ || !service_requests_.send_feedback) return;
  feedback_sending_ = true;
  const bool sent = service_requests_.send_feedback(record, answer, true);
  feedback_sending_ = false;
  if (!sent) return;
  const auto texts = language_strings_.Snapshot();
  OnMessage(texts->FEEDBACK_SENT_SUCCESSFUL + BoundedServiceText(answer, texts->SERVER_MESSAGE_CUT), false);
  emit CloseFeedbackDialog();
}

void JobManager::UploadUsageLogBeforeExit() {
  // The window has gone: what an exchange cut short by the exit still has to say is logged,
  // never put in a box that nobody would see.
  window_closed_ = true;
  if (headless_ || exit_upload_done_ || exited_) return;
  exit_upload_done_ = true;
  WriteLog(QStringLiteral("Exiting"));
  const bool wanted =
      preferences_.send_usage_information && !run_log_.isEmpty() && service_requests_.HasService();
  if (!wanted) return;
  // Said only when the upload takes long enough to be noticed.
  QLabel note(QString::fromStdString(language_strings_.Snapshot()->EXIT_FINISHING_UPLOAD));
  note.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  note.setWindowTitle(application_name);
  note.setTextFormat(Qt::PlainText);
  note.setMargin(24);
  note.setFrameStyle(QFrame::Panel | QFrame::Raised);
  QTimer::singleShot(kFinishingNoteDelayMs, &note, [&note] { note.show(); });
  // The log stays open for the rest of the teardown: Shutdown closes it.
  SendUsageRecord(true);
  note.hide();
}

void JobManager::ContributeJob(std::shared_ptr<TranscriptionJob> job) {
  // The window offers the command only with a job shown.
  if (!job || !service_requests_.upload_contribution) return;
  service_requests_.upload_contribution(job);
}
