#pragma once
// The client of the web service: one per process, a member of the JobManager, used on the
// main thread only. Every exchange seals its request under the installation's message key,
// posts it to the installation's service address followed by the endpoint path, and blocks
// the caller until the reply has arrived or the time-out has passed; the network work runs on
// a temporary thread. Without a configured address and
// key nothing is ever sent and every exchange fails at once.
//
// An exchange fails (false) on a time-out, a network or TLS error, an HTTP status other than
// 2xx, an oversized, empty or unopenable reply, or a reply its decoder refuses; nothing of a
// failed reply reaches the caller. A caller that passes report_failure (the user asked for
// this exchange) is told every failure by a not-fatal Message: SERVICE_NOT_CONFIGURED without
// a service, SERVER_FAILED_TO_CONNECT when the service could not be reached (nothing of its
// reply had come by the time-out), SERVER_TIMED_OUT when the time-out cut a reply that had begun
// to arrive, and SERVER_REPLY_REFUSED when its reply could not be used. Exchanges nobody asked
// for stay silent.
// Where report_failure is taken by reference it is read when a failure is told, so a caller
// whose user asks for the same exchange while it waits can still have its failure told.
//
// With keep_events_running set (a windowed run) the caller's events run while it waits, so
// the window keeps answering; other slots may then run, and start exchanges of their own,
// before Send returns. The request is sealed, and the reply hashed and opened, off the
// caller's thread then. When the program begins to quit during the wait, the exchange ends
// at once and says so (ExchangeEnd::kCutShort).
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/SystemInfo.h"
#include "net/settings/ServiceSettings.h"

class AppPaths;
class StringsProvider;
class TranscriptionJob;
struct CrashReportRecord;
struct FeedbackRecord;
struct PvxdRecord;
struct SessionLogRecord;
struct UpdateCheckReply;
struct UpdateCheckRequest;

// How one exchange ended, for the callers that tell a quit apart from a failure.
enum class ExchangeEnd {
  kAnswered,  // the service took the request and its reply opened
  kFailed,    // not reached, refused, or its reply unusable
  kNotSent,   // the request could not be made (its file could not be read): nothing was sent
  kCutShort,  // the program began to quit: nothing more is known of the service's answer
};

class ServerAPI : public QObject {
  Q_OBJECT

 public:
  // Reads the installation's service settings (see ServiceSettings). strings must outlive
  // the client. Sends nothing, starts no thread and emits nothing.
  ServerAPI(const StringsProvider* strings, const AppPaths* paths, QObject* parent = nullptr);
  ~ServerAPI() override;

  // One exchange: seals request, posts it to the service address + path and, on success,
  // replaces reply with the opened plaintext (possibly empty). On failure reply is untouched.
  // A timeout_seconds above 0 shortens the client's time-out for this exchange.
  bool Send(std::vector<uint8_t> request, const std::string& path, bool report_failure,
            std::vector<uint8_t>& reply, double timeout_seconds = 0);
  // Send, with the request made by make_request (false: nothing is sent) and the opened reply
  // handed to read_reply (when given), both off the caller's thread when its events run: a
  // request or a reply of megabytes never stops the window. read_reply runs the moment the
  // reply has opened, whatever the caller's thread is busy with meanwhile (a box above its
  // wait), and only then.
  using RequestMaker = std::function<bool(std::vector<uint8_t>& request)>;
  using ReplyReader = std::function<void(std::vector<uint8_t>& opened)>;
  ExchangeEnd Exchange(const RequestMaker& make_request, const std::string& path,
                       const bool& report_failure, const ReplyReader& read_reply,
                       double timeout_seconds = 0);
  // The maker of a request that is made already: it moves request into the exchange.
  static RequestMaker HandOver(std::vector<uint8_t>& request) {
    return [&request](std::vector<uint8_t>& made) {
      made = std::move(request);
      return true;
    };
  }

  // Asks whether an update exists. On success writes the service's text (when message is
  // given), the download address and the flag; on failure writes nothing.
  bool CheckForUpdates(const bool& report_failure, std::string* message, std::string* download_url,
                       bool* update_available);
  // reply is written only on success; a reply that cannot be decoded is a failure.
  bool SendUpdateCheck(const UpdateCheckRequest& request, const std::string& path,
                       UpdateCheckReply& reply, const bool& report_failure);
  // Sends the job's project record without its spectrogram bytes; the thank-you text is
  // shown only after the service has taken it.
  void UploadContribution(std::shared_ptr<TranscriptionJob> job);
  bool SendContribution(const PvxdRecord& record, const std::string& path, bool report_failure);
  bool SendCrashReport(const CrashReportRecord& record, const std::string& path,
                       bool report_failure);
  // The dump at dump_path in record's field 8 and, when log_path is given, that log in field 7,
  // both read off the caller's thread (regular files only, never through a link); silent.
  // taken runs the moment the service has the report, on the exchange's thread (see Exchange).
  ExchangeEnd SendCrashDump(CrashReportRecord record, const QString& dump_path, const QString& log_path,
                            const std::string& path, const std::function<void()>& taken);
  // On success *reply_text holds the service's answer (field 1); untouched when Send fails.
  bool SendFeedback(const FeedbackRecord& record, const std::string& path,
                    std::string* reply_text, bool report_failure);
  bool SendSessionLog(const SessionLogRecord& record, const std::string& path,
                      bool report_failure);

  // Whether the installation names a service address and a message key; without both the
  // client sends nothing. settings_problem says why a settings file was not used (empty
  // when there is none); it never holds the key.
  bool IsConfigured() const { return service_settings_.IsConfigured(); }
  const QString& settings_problem() const { return settings_problem_; }
  const QString& service_url() const { return service_settings_.base_url; }

  // The envelope of a request under the installation's key (false without one), and the
  // opened plaintext of a reply (false for a reply that fails its checks).
  bool SealMessage(const std::vector<uint8_t>& request, std::vector<uint8_t>& envelope) const;
  bool OpenReply(const std::vector<uint8_t>& body, std::vector<uint8_t>& plaintext) const;

  // For tests: a shorter time-out than the 15 seconds every exchange is given.
  void SetTimeoutForTesting(double seconds) { timeout_seconds_ = seconds; }
  // Whether the caller's events run while an exchange waits (see above); off by default.
  void SetKeepEventsRunning(bool keep) { keep_events_running_ = keep; }
  // The bound of the usage-log upload, which runs at exit where nobody should wait long.
  static constexpr double kExitUploadSeconds = 3.0;

  // Whether the network was reported accessible when the client was made (only when a
  // service is configured); printed in failure lines, never used to skip a request.
  bool has_internet_connection_ = false;
  SystemInfo system_info_;
  const std::string feedback_path_ = "px/f";
  const std::string usage_log_path_ = "px/r";
  const std::string crash_report_path_ = "px/c";
  const std::string update_check_path_ = "px/u";
  const std::string contribution_path_ = "px/contrib";

 signals:
  void Message(std::string message, bool is_fatal_error = false);
  void LogStep(QString message);

 private:
  // The not-fatal SERVER_FAILED_TO_CONNECT message, when the caller asked for it.
  void ReportFailure(bool report_failure);
  // The not-fatal SERVER_REPLY_REFUSED message, when the caller asked for it.
  void ReportRefusedReply(bool report_failure);
  // The not-fatal SERVER_TIMED_OUT message, when the caller asked for it.
  void ReportCutReply(bool report_failure);

  const StringsProvider* strings_;
  QString settings_problem_;
  // Read once at construction and never changed; the key has no text form, so it cannot
  // reach the log.
  ServiceSettings service_settings_;
  double timeout_seconds_ = 15.0;
  bool keep_events_running_ = false;
};
