/*
 * Writes the CONNECT request for a proxy and reads the head of its answer. Read keeps nothing
 * between calls and starts from the first byte, so while the state is kIncomplete it has to be
 * called again with all bytes received so far. A 2xx status grants the tunnel; any other is
 * refused with a socket error and a text. A 407 also goes through ReadLoginAsked, which collects
 * the challenges and decides whether the connection can carry another request.
 */
#include "net/exchange/ProxyConnect.h"

#include <QList>

namespace proxy_connect {

namespace {

// What a 407 says besides its status: the challenges, and how its body and connection end.
void ReadLoginAsked(const QByteArray& head, Answer& answer) {
  const QList<QByteArray> lines = head.split('\n');
  const bool old = !lines.first().startsWith("HTTP/1.1");  // HTTP/1.0 closes unless told otherwise
  bool close = false, keep_alive = false, chunked = false, unknown_coding = false;
  qint64 body = -1;  // unknown: the body ends with the connection
  bool length_unclear = false;
  for (const QByteArray& raw : lines.mid(1)) {
    const QByteArray line = raw.trimmed();
    const int colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "proxy-authenticate") {
      // Collected whatever the connection's fate: the early returns below leave the challenges in
      // the answer.
      answer.challenges.append(value);
    } else if (name == "connection" || name == "proxy-connection") {
      const QByteArray option = value.toLower();
      close = close || option.contains("close");
      keep_alive = keep_alive || option.contains("keep-alive");
    } else if (name == "content-length") {
      bool number = false;
      const qint64 length = value.toLongLong(&number);
      const qint64 read = number && length >= 0 ? length : -1;
      // Two equal lengths agree. 10 and then 12, or a value that is not one number, leave the
      // length unclear for good, even if a readable one follows.
      length_unclear = length_unclear || read < 0 || (body >= 0 && read != body);
      body = read;
    } else if (name == "transfer-encoding") {
      // The body's end is known when chunked is its last coding.
      const QByteArray last = value.split(',').last().trimmed().toLower();
      // With several such headers the last one decides: gzip and then chunked counts as chunked,
      // while chunked and then gzip leaves the body's end unknown.
      chunked = last == "chunked";
      unknown_coding = !chunked;
    }
  }
  // A close outweighs a keep-alive when both are named. Returning here or below leaves
  // keeps_connection false.
  if (close || (old && !keep_alive) || unknown_coding) return;
  if (chunked) {
    answer.chunked = true;  // the chunks say where the body ends, whatever Content-Length says
  } else if (body < 0 || length_unclear) {
    return;
  } else {
    answer.body_length = body;
  }
  answer.keeps_connection = true;
}

}  // namespace

QByteArray Target(const QString& host, quint16 port) {
  // An IPv6 address is written in brackets.
  const QString name = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
  // Host ::1 and port 443 give [::1]:443; without the brackets the port could not be told from the
  // address.
  return name.toUtf8() + ':' + QByteArray::number(port);
}

QByteArray Request(const QString& host, quint16 port, const QByteArray& authorization) {
  const QByteArray target = Target(host, port);
  QByteArray request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
  if (!authorization.isEmpty()) request += "Proxy-Authorization: " + authorization + "\r\n";
  // The empty line ends the head; without it the proxy would go on waiting for headers.
  return request + "\r\n";
}

Answer Read(const QByteArray& sent, const QString& host) {
  Answer answer;
  const QByteArray head = sent.left(kMaxAnswerBytes);
  const int end = head.indexOf("\r\n\r\n");
  if (end < 0) {
    // Below the limit the rest may still come. At 16384 bytes it cannot help any more, since head
    // is cut there and a later call would see the same bytes.
    if (head.size() < kMaxAnswerBytes) return answer;
    answer.state = Answer::State::kRefused;
    answer.error = QAbstractSocket::ProxyProtocolError;
    answer.text = QStringLiteral("The proxy's answer is longer than %1 bytes").arg(kMaxAnswerBytes);
    return answer;
  }
  answer.length = end + 4;
  const QList<QByteArray> status = head.left(head.indexOf("\r\n")).split(' ');
  // A first line that does not start with HTTP/, or whose second word is not a number, gives 0 and
  // ends in the default case with its general text.
  const int code = status.size() > 1 && status[0].startsWith("HTTP/") ? status[1].toInt() : 0;
  answer.status = code;
  if (code >= 200 && code < 300) {
    answer.state = Answer::State::kGranted;
    return answer;
  }
  answer.state = Answer::State::kRefused;
  switch (code) {
    case 404:  // the proxy could not look the host up
      answer.error = QAbstractSocket::HostNotFoundError;
      answer.text = QStringLiteral("Host %1 not found").arg(host);
      break;
    case 403:
    case 405:
      answer.error = QAbstractSocket::SocketAccessError;
      answer.text = QStringLiteral("Proxy denied connection");
      break;
    case 407:
      answer.error = QAbstractSocket::ProxyAuthenticationRequiredError;
      answer.text = QStringLiteral("Proxy requires authentication");
      ReadLoginAsked(head.left(end), answer);
      break;
    case 503:
      answer.error = QAbstractSocket::ConnectionRefusedError;
      answer.text = QStringLiteral("Connection refused");
      break;
    default:
      answer.error = QAbstractSocket::ProxyProtocolError;
      answer.text = code ? QStringLiteral("The proxy answered %1").arg(code)
                         : QStringLiteral("Error communicating with HTTP proxy");
      break;
  }
  return answer;
}

}  // namespace proxy_connect
