// ServerAPI::Send: one sealed exchange with the web service.
#include <QCryptographicHash>
#include <QNetworkReply>
#include <QNetworkRequest>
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

// An error page, a refused connection or a failed TLS handshake is a failure, never a reply.
bool Usable(const ExchangeOutcome& outcome) {
  if (outcome.timed_out || outcome.reply_too_large || outcome.too_many_headers || !outcome.has_reply) return false;
  return outcome.error == QNetworkReply::NoError && outcome.status >= 200 && outcome.status <= 299;
}

}  // namespace

bool ServerAPI::Send(std::vector<uint8_t> request, const std::string& path, bool report_failure,
                     std::vector<uint8_t>& reply, double timeout_seconds) {
  // Handed over only once the exchange succeeded: a failed one leaves reply as it was.
  std::vector<uint8_t> answer;
  const ExchangeEnd end = Exchange(HandOver(request), path, report_failure,
                                   [&answer](std::vector<uint8_t>& opened) { answer = std::move(opened); },
                                   timeout_seconds);
  if (end != ExchangeEnd::kAnswered) return false;
  reply = std::move(answer);
  return true;
}

ExchangeEnd ServerAPI::Exchange(const RequestMaker& make_request, const std::string& path,
                                const bool& report_failure, const ReplyReader& read_reply,
                                double timeout_seconds) {
  const QString path_text = QString::fromUtf8(path.data(), int(path.size()));
  if (!IsConfigured()) {
    QString line = QStringLiteral("Not sent to %1: no web service is configured").arg(path_text);
    if (!settings_problem_.isEmpty()) line += QStringLiteral(" (") + settings_problem_ + QLatin1Char(')');
    emit LogStep(line);
    // Someone who asked is told at once; nothing was sent and nothing waited.
    if (report_failure) emit Message(TextsOf(strings_)->SERVICE_NOT_CONFIGURED, false);
    return ExchangeEnd::kFailed;
  }

  // Made and sealed beside the window's events: a dump of a hundred megabytes takes a while.
  QByteArray body;
  bool made = false;
  bool sealed = false;
  const bool in_time = RunBesideEvents(
      [&] {
        std::vector<uint8_t> request;
        made = make_request(request);
        if (!made) return;
        std::vector<uint8_t> envelope;
        sealed = SealMessage(request, envelope) && envelope.size() <= size_t(std::numeric_limits<int>::max());
        request.clear();
        request.shrink_to_fit();
        if (sealed) body = QByteArray(reinterpret_cast<const char*>(envelope.data()), int(envelope.size()));
      },
      keep_events_running_);
  if (!made) {
    emit LogStep(QStringLiteral("Not sent to %1: the request could not be made").arg(path_text));
    return ExchangeEnd::kNotSent;
  }
  if (!sealed) {
    emit LogStep(QStringLiteral("Send message failed: the request to %1 could not be sealed").arg(path_text));
    return ExchangeEnd::kFailed;
  }
  if (!in_time) {
    emit LogStep(QStringLiteral("Not sent to %1: the program is quitting").arg(path_text));
    return ExchangeEnd::kCutShort;
  }

  const QUrl url(service_settings_.base_url + path_text, QUrl::TolerantMode);
  const QString url_text = url.toString();
  emit LogStep(QStringLiteral("Sending %1 bytes to ").arg(body.size()) + url_text);

  QNetworkRequest http_request(url);
  http_request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
  // Qt 5's default, stated because it matters: a redirect is a failed exchange, never a
  // second request to wherever it points (perhaps without TLS).
  http_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // Asked for as it travels: Qt would otherwise ask for gzip and inflate a small reply into
  // gigabytes before the size cap ever saw it.
  http_request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));

  const double timeout =
      timeout_seconds > 0 ? std::min(timeout_seconds, timeout_seconds_) : timeout_seconds_;
  ExchangeOutcome outcome;
  // What the exchange's thread made of a reply that came with a 2xx status: its digest and
  // its opened plaintext, so a reply of megabytes is never hashed or opened on the caller's.
  QByteArray digest;
  bool opened_ok = false;
  ExchangeWait wait;
  wait.timeout_seconds = timeout;
  wait.keep_events_running = keep_events_running_;
  const bool started = RunOnTemporaryThread(
      [&](NetworkMessenger& messenger) {
        messenger.request_function_ = [&messenger, http_request, body] {
          return messenger.Post(http_request, body);
        };
      },
      [&](const NetworkMessenger& messenger) {
        outcome = messenger.Outcome();
        if (!Usable(outcome)) return;
        digest = QCryptographicHash::hash(outcome.received, QCryptographicHash::Sha256).toHex().left(16);
        if (outcome.received.isEmpty()) return;
        std::vector<uint8_t> opened;
        opened_ok = OpenReply(std::vector<uint8_t>(outcome.received.begin(), outcome.received.end()), opened);
        // At once: the caller's thread may be held by a box above its wait.
        if (opened_ok && read_reply) read_reply(opened);
      },
      wait);
  const bool quit_during_wait = wait.quit_during_wait;
  if (wait.given_up) {
    // Qt still holds the exchange's thread: its bound has passed all the same.
    outcome.has_reply = true;
    outcome.timed_out = true;
    outcome.cut_short = quit_during_wait;
  }
  body.clear();
  if (!started) {
    emit LogStep(QStringLiteral("Send message failed: no thread for the exchange, url=") + url_text);
    ReportFailure(report_failure);
    return ExchangeEnd::kFailed;
  }

  const QByteArray& received = outcome.received;
  // A failure met as the program began to quit (the exchange may have ended on its own just
  // before the quit was seen) is no refusal by the service either.
  if (outcome.cut_short || (quit_during_wait && !opened_ok)) {
    emit LogStep(QStringLiteral("Send message cut short: the program is quitting, encrypted_reply.size=%1, url=%2")
                     .arg(received.size())
                     .arg(url_text));
    return ExchangeEnd::kCutShort;
  }
  if (outcome.timed_out) {
    emit LogStep(QStringLiteral("Send message failed. timed_out=%1, encrypted_reply.size=%2, "
                                "has_internet_connection_=%3, url=%4")
                     .arg(Flag(true))
                     .arg(received.size())
                     .arg(Flag(has_internet_connection_))
                     .arg(url_text));
    // A service whose reply had begun to arrive was reached: it was too slow.
    if (received.isEmpty()) {
      ReportFailure(report_failure);
    } else {
      ReportCutReply(report_failure);
    }
    return ExchangeEnd::kFailed;
  }
  if (outcome.reply_too_large) {
    emit LogStep(QStringLiteral("Send message failed: the reply is longer than %1 bytes, url=%2")
                     .arg(NetworkMessenger::kMaxReplyBytes)
                     .arg(url_text));
    ReportRefusedReply(report_failure);
    return ExchangeEnd::kFailed;
  }
  if (outcome.too_many_headers) {
    emit LogStep(QStringLiteral("Send message failed: the reply has more than %1 headers or %2 bytes of them, url=%3")
                     .arg(NetworkMessenger::kMaxReplyHeaders)
                     .arg(NetworkMessenger::kMaxReplyHeaderBytes)
                     .arg(url_text));
    ReportRefusedReply(report_failure);
    return ExchangeEnd::kFailed;
  }
  if (!Usable(outcome)) {
    emit LogStep(QStringLiteral("Send message failed. timed_out=0, encrypted_reply.size=%1, "
                                "has_internet_connection_=%2, url=%3, http_status=%4, error=%5")
                     .arg(received.size())
                     .arg(Flag(has_internet_connection_))
                     .arg(url_text)
                     .arg(outcome.status)
                     .arg(OneLine(outcome.error_text)));
    ReportFailure(report_failure);
    return ExchangeEnd::kFailed;
  }

  // The size and a short digest tell replies apart in the log without copying them into it.
  emit LogStep(QStringLiteral("Received %1 bytes in reply, SHA-256 %2")
                   .arg(received.size())
                   .arg(QString::fromLatin1(digest)));
  if (received.isEmpty()) {
    ReportRefusedReply(report_failure);
    return ExchangeEnd::kFailed;
  }
  if (!opened_ok) {
    emit LogStep(QStringLiteral("Send message failed: the reply from %1 could not be opened").arg(url_text));
    ReportRefusedReply(report_failure);
    return ExchangeEnd::kFailed;
  }
  return ExchangeEnd::kAnswered;
}
