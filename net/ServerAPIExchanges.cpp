// The typed exchanges of ServerAPI: each encodes its record, goes through Send and reads
// what its caller needs of the reply.
#include "formats/project/Pvxd.h"
#include "formats/project/PvxdRecord.h"
#include "model/language/StringsProvider.h"
#include "model/tables/AppConstants.h"
#include "model/tables/AppVersion.h"
#include "net/ServerAPI.h"
#include "net/messages/RequestRecords.h"
#include "net/messages/UpdateCheckRecords.h"

bool ServerAPI::CheckForUpdates(bool report_failure, std::string* message,
                                std::string* download_url, bool* update_available) {
  system_info_.EnsureCollected();
  UpdateCheckRequest request;
  request.version = VersionString().toStdString();
  request.os = system_info_.os_;
  request.os_name = system_info_.os_name_;
  request.cpu_architecture = system_info_.cpu_architecture_;
  request.csproduct_uuid = system_info_.csproduct_uuid_;
  request.build_os = platform_tag.toStdString();
  if (strings_) request.language = strings_->CurrentLanguage();
  UpdateCheckReply reply;
  if (!SendUpdateCheck(request, update_check_path_, reply, report_failure)) return false;
  if (message) *message = reply.message;
  if (download_url) *download_url = reply.download_url;
  if (update_available) *update_available = reply.update_available;
  return true;
}

bool ServerAPI::SendUpdateCheck(const UpdateCheckRequest& request, const std::string& path,
                                UpdateCheckReply& reply, bool report_failure) {
  std::vector<uint8_t> opened;
  if (!Send(request.Encode(), path, report_failure, opened)) return false;
  // Decoded into a scratch record, so a refused reply leaves the caller's record as it was.
  UpdateCheckReply decoded;
  if (!UpdateCheckReply::Decode(decoded, opened)) {
    emit LogStep(QStringLiteral("Update check reply refused: its fields do not fit its length"));
    ReportRefusedReply(report_failure);
    return false;
  }
  reply = decoded;
  return true;
}

void ServerAPI::UploadContribution(std::shared_ptr<TranscriptionJob> job) {
  if (!job) return;
  if (!IsConfigured()) {
    // Told at once, before the audio is compressed for nothing.
    emit LogStep(QStringLiteral("Contribution not sent: no web service is configured"));
    emit Message(TextsOf(strings_)->SERVICE_NOT_CONFIGURED, false);
    return;
  }
  PvxdRecord record;
  bool filled = false;
  {
    Pvxd pvxd;
    filled = pvxd.FillRecord(job, record);
  }
  if (!filled) {
    // A record without its audio could not be opened again by anyone; it is not sent.
    emit LogStep(QStringLiteral("Contribution not sent: the audio could not be compressed"));
    return;
  }
  record.spectrogram_bytes.clear();
  record.spectrogram_bytes.shrink_to_fit();
  // The user asked for this one: a failure is told like any other asked-for exchange.
  if (!SendContribution(record, contribution_path_, true)) return;
  emit Message(TextsOf(strings_)->CONTRIBUTE_TRANSCRIPTION_SUCCEEDED, false);
}

bool ServerAPI::SendContribution(const PvxdRecord& record, const std::string& path,
                                 bool report_failure) {
  // Whatever an opened reply holds, the service has taken the contribution.
  std::vector<uint8_t> ignored;
  return Send(WritePvxdRecord(record), path, report_failure, ignored);
}

bool ServerAPI::SendCrashReport(const CrashReportRecord& record, const std::string& path,
                                bool report_failure) {
  std::vector<uint8_t> ignored;
  return Send(record.Encode(), path, report_failure, ignored);
}

bool ServerAPI::SendFeedback(const FeedbackRecord& record, const std::string& path,
                             std::string* reply_text, bool report_failure) {
  std::vector<uint8_t> opened;
  if (!Send(record.Encode(), path, report_failure, opened)) return false;
  std::string text;
  if (!ReadFeedbackReply(text, opened)) {
    emit LogStep(QStringLiteral("Feedback reply refused: its text runs past its end"));
    ReportRefusedReply(report_failure);
    return false;
  }
  if (reply_text) *reply_text = text;
  return true;
}

bool ServerAPI::SendSessionLog(const SessionLogRecord& record, const std::string& path,
                               bool report_failure) {
  std::vector<uint8_t> ignored;
  return Send(record.Encode(), path, report_failure, ignored, kExitUploadSeconds);
}
