#pragma once
// The relay's own CONNECT through a web proxy. Qt's proxy socket reads the proxy's answer
// without a limit, so the relay asks for the tunnel itself and reads no more of the answer
// than a proxy's answer holds.
#include <QAbstractSocket>
#include <QByteArray>
#include <QNetworkProxy>
#include <QString>

namespace proxy_connect {

// What a proxy says to CONNECT is a status line and a few headers.
constexpr int kMaxAnswerBytes = 16 * 1024;

// The request for a tunnel to host:port, with the proxy's user name and password (Basic)
// when it carries them.
QByteArray Request(const QString& host, quint16 port, const QNetworkProxy& proxy);

struct Answer {
  enum class State { kIncomplete, kGranted, kRefused };
  State state = State::kIncomplete;
  int length = 0;  // the answer's bytes, the blank line included; the tunnel's follow
  QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;  // when refused
  QString text;    // why it was refused, for the log
};

// Reads the proxy's answer from the start of what it sent (at most kMaxAnswerBytes of it);
// one that does not end within that is refused. host names the service in the texts.
Answer Read(const QByteArray& sent, const QString& host);

}  // namespace proxy_connect
