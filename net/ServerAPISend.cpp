// ServerAPI::Send: one sealed exchange with the web service.
#include <QCryptographicHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <limits>

#include "net/ServerAPI.h"
#include "net/exchange/NetworkMessenger.h"
#include "model/language/StringsProvider.h"

namespace {

QString Flag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

// An error text carries the server's reason phrase, which may run to megabytes: the log gets
// its first line, cut short.
QString OneLine(const QString& text) {
  constexpr int kMaxChars = 200;
  int end = 0;
  while (end < text.size() && end < kMaxChars && text.at(end) != QLatin1Char('\n') &&
         text.at(end) != QLatin1Char('\r')) {
    ++end;
  }
  if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
  return end < text.size() ? text.left(end) + QStringLiteral("...") : text;
}

}  // namespace

bool ServerAPI::Send(std::vector<uint8_t> request, const std::string& path, bool report_failure,
                     std::vector<uint8_t>& reply, double timeout_seconds) {
  const QString path_text = QString::fromUtf8(path.data(), int(path.size()));
  if (!IsConfigured()) {
    QString line = QStringLiteral("Not sent to %1: no web service is configured").arg(path_text);
    if (!settings_problem_.isEmpty()) line += QStringLiteral(" (") + settings_problem_ + QLatin1Char(')');
    emit LogStep(line);
    // Someone who asked is told at once; nothing was sent and nothing waited.
    if (report_failure) emit Message(TextsOf(strings_)->SERVICE_NOT_CONFIGURED, false);
    return false;
  }

  std::vector<uint8_t> envelope;
  const bool sealed = SealMessage(request, envelope);
  request.clear();
  request.shrink_to_fit();
  if (!sealed || envelope.size() > size_t(std::numeric_limits<int>::max())) {
    emit LogStep(QStringLiteral("Send message failed: the request to %1 could not be sealed").arg(path_text));
    return false;
  }

  const QUrl url(service_settings_.base_url + path_text, QUrl::TolerantMode);
  const QString url_text = url.toString();
  emit LogStep(QStringLiteral("Sending %1 bytes to ").arg(envelope.size()) + url_text);

  QNetworkRequest http_request(url);
  http_request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
  // Qt 5's default, stated because it matters: a redirect is a failed exchange, never a
  // second request to wherever it points (perhaps without TLS).
  http_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // Asked for as it travels: Qt would otherwise ask for gzip and inflate a small reply into
  // gigabytes before the size cap ever saw it.
  http_request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
  QByteArray body(reinterpret_cast<const char*>(envelope.data()), int(envelope.size()));
  envelope.clear();
  envelope.shrink_to_fit();

  const double timeout =
      timeout_seconds > 0 ? std::min(timeout_seconds, timeout_seconds_) : timeout_seconds_;
  ExchangeOutcome outcome;
  bool started = false;
  {
    QThread thread;
    started = RunOnTemporaryThread(
        thread,
        [&](NetworkMessenger& messenger) {
          messenger.timeout_seconds_ = timeout;
          messenger.request_function_ = [&messenger, http_request, body] {
            return messenger.Post(http_request, body);
          };
        },
        [&](const NetworkMessenger& messenger) { outcome = messenger.Outcome(); },
        keep_events_running_);
  }
  body.clear();
  if (!started) {
    emit LogStep(QStringLiteral("Send message failed: no thread for the exchange, url=") + url_text);
    ReportFailure(report_failure);
    return false;
  }

  const QByteArray& received = outcome.received;
  if (outcome.timed_out) {
    emit LogStep(QStringLiteral("Send message failed. timed_out=%1, encrypted_reply.size=%2, "
                                "has_internet_connection_=%3, url=%4")
                     .arg(Flag(true))
                     .arg(received.size())
                     .arg(Flag(has_internet_connection_))
                     .arg(url_text));
    ReportFailure(report_failure);
    return false;
  }
  if (outcome.reply_too_large) {
    emit LogStep(QStringLiteral("Send message failed: the reply is longer than %1 bytes, url=%2")
                     .arg(NetworkMessenger::kMaxReplyBytes)
                     .arg(url_text));
    ReportRefusedReply(report_failure);
    return false;
  }
  // An error page, a refused connection or a failed TLS handshake is a failure, never a reply.
  const int status = outcome.status;
  const QNetworkReply::NetworkError error =
      outcome.has_reply ? outcome.error : QNetworkReply::UnknownNetworkError;
  if (error != QNetworkReply::NoError || status < 200 || status > 299) {
    emit LogStep(QStringLiteral("Send message failed. timed_out=0, encrypted_reply.size=%1, "
                                "has_internet_connection_=%2, url=%3, http_status=%4, error=%5")
                     .arg(received.size())
                     .arg(Flag(has_internet_connection_))
                     .arg(url_text)
                     .arg(status)
                     .arg(OneLine(outcome.error_text)));
    ReportFailure(report_failure);
    return false;
  }

  const std::vector<uint8_t> bytes(received.begin(), received.end());
  // The size and a short digest tell replies apart in the log without copying them into it.
  const QByteArray digest = QCryptographicHash::hash(received, QCryptographicHash::Sha256).toHex().left(16);
  emit LogStep(QStringLiteral("Received %1 bytes in reply, SHA-256 %2")
                   .arg(bytes.size())
                   .arg(QString::fromLatin1(digest)));
  if (bytes.empty()) {
    ReportRefusedReply(report_failure);
    return false;
  }
  std::vector<uint8_t> opened;
  if (!OpenReply(bytes, opened)) {
    emit LogStep(QStringLiteral("Send message failed: the reply from %1 could not be opened").arg(url_text));
    ReportRefusedReply(report_failure);
    return false;
  }
  reply = std::move(opened);
  return true;
}
