#pragma once
// The relay's own CONNECT through a web proxy. Qt's proxy socket reads the proxy's answer
// without a limit, so the relay asks for the tunnel itself and reads no more of the answer
// than a proxy's answer holds.
#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QString>

namespace proxy_connect {

// What a proxy says to CONNECT is a status line and a few headers.
constexpr int kMaxAnswerBytes = 16 * 1024;

// The tunnel's target as a CONNECT names it, host:port.
QByteArray Target(const QString& host, quint16 port);

// The request for a tunnel to host:port, with a Proxy-Authorization of the given value when
// there is one (only once the proxy has asked for it).
QByteArray Request(const QString& host, quint16 port, const QByteArray& authorization);

struct Answer {
  enum class State { kIncomplete, kGranted, kRefused };
  State state = State::kIncomplete;
  int status = 0;  // the status code; 0 when the answer has none
  int length = 0;  // the answer's bytes, the blank line included; the tunnel's follow
  QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;  // when refused
  QString text;    // why it was refused, for the log
  // A login asked for (407): the Proxy-Authenticate values, and whether the connection can
  // carry the next request: the proxy keeps it, and the body that follows length ends where
  // the answer says, after body_length bytes or its last chunk.
  QList<QByteArray> challenges;
  bool keeps_connection = false;
  bool chunked = false;
  qint64 body_length = 0;
};

// Reads the proxy's answer from the start of what it sent (at most kMaxAnswerBytes of it);
// one whose head does not end within that is refused. host names the service in the texts.
// A 407's body is not part of length: it is read away apart (ProxyPage).
Answer Read(const QByteArray& sent, const QString& host);

}  // namespace proxy_connect
