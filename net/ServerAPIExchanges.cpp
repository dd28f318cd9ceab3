// The typed exchanges of ServerAPI: each encodes its record, goes through Send and reads
// what its caller needs of the reply.
#include "formats/project/Pvxd.h"
#include "formats/project/PvxdRecord.h"
#include "model/language/StringsProvider.h"
#include "model/tables/AppConstants.h"
#include "model/tables/AppVersion.h"
#include "net/ServerAPI.h"
#include "net/crash/DumpFile.h"
#include "net/messages/RequestRecords.h"
#include "net/messages/UpdateCheckRecords.h"

bool ServerAPI::CheckForUpdates(const bool& report_failure, std::string* message,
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
  if (message) *message = std::move(reply.message);
  if (download_url) *download_url = reply.download_url;
  if (update_available) *update_available = reply.update_available;
  return true;
}

bool ServerAPI::SendUpdateCheck(const UpdateCheckRequest& request, const std::string& path,
                                UpdateCheckReply& reply, const bool& report_failure) {
  // Decoded into a scratch record, on the exchange's thread (a reply may be megabytes), so a
  // refused reply leaves the caller's record as it was.
  UpdateCheckReply decoded;
  bool whole = false;
  const auto decode = [&](std::vector<uint8_t>& opened) { whole = UpdateCheckReply::Decode(decoded, opened); };
  std::vector<uint8_t> encoded = request.Encode();
  if (Exchange(HandOver(encoded), path, report_failure, decode) != ExchangeEnd::kAnswered) return false;
  if (!whole) {
    emit LogStep(QStringLiteral("Update check reply refused: its fields do not fit its length"));
    ReportRefusedReply(report_failure);
    return false;
  }
  reply = std::move(decoded);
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

ExchangeEnd ServerAPI::SendCrashDump(CrashReportRecord record, const QString& dump_path,
                                     const QString& log_path, const std::string& path,
                                     const std::function<void()>& taken) {
  const auto make = [&record, &dump_path, &log_path](std::vector<uint8_t>& request) {
    QByteArray bytes;
    if (!ReadRegularFile(dump_path, bytes)) return false;
    record.minidump.assign(bytes.begin(), bytes.end());
    bytes.clear();
    if (!log_path.isEmpty()) {
      // The run's log may be gone or unreadable: the dump still goes, without it.
      QByteArray log;
      record.previous_log.clear();
      if (ReadRegularFile(log_path, log)) record.previous_log.assign(log.begin(), log.end());
    }
    request = record.Encode();
    record.minidump.clear();
    record.minidump.shrink_to_fit();
    return true;
  };
  return Exchange(make, path, false, [&taken](std::vector<uint8_t>&) {
    if (taken) taken();
  });
}

bool ServerAPI::SendFeedback(const FeedbackRecord& record, const std::string& path,
                             std::string* reply_text, bool report_failure) {
  std::string text;
  bool read = false;
  const auto read_text = [&](std::vector<uint8_t>& opened) { read = ReadFeedbackReply(text, opened); };
  std::vector<uint8_t> encoded = record.Encode();
  if (Exchange(HandOver(encoded), path, report_failure, read_text) != ExchangeEnd::kAnswered) return false;
  if (!read) {
    emit LogStep(QStringLiteral("Feedback reply refused: its text runs past its end"));
    ReportRefusedReply(report_failure);
    return false;
  }
  if (reply_text) *reply_text = std::move(text);
  return true;
}

bool ServerAPI::SendSessionLog(const SessionLogRecord& record, const std::string& path,
                               bool report_failure) {
  std::vector<uint8_t> ignored;
  return Send(record.Encode(), path, report_failure, ignored, kExitUploadSeconds);
}
