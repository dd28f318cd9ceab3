#include "net/exchange/ProxyConnect.h"

#include <QList>

namespace proxy_connect {

QByteArray Request(const QString& host, quint16 port, const QNetworkProxy& proxy) {
  // An IPv6 address is written in brackets.
  const QString name = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
  const QByteArray target = name.toUtf8() + ':' + QByteArray::number(port);
  QByteArray request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
  if (!proxy.user().isEmpty()) {
    const QByteArray login = proxy.user().toUtf8() + ':' + proxy.password().toUtf8();
    request += "Proxy-Authorization: Basic " + login.toBase64() + "\r\n";
  }
  return request + "\r\n";
}

Answer Read(const QByteArray& sent, const QString& host) {
  Answer answer;
  const QByteArray head = sent.left(kMaxAnswerBytes);
  const int end = head.indexOf("\r\n\r\n");
  if (end < 0) {
    if (head.size() < kMaxAnswerBytes) return answer;
    answer.state = Answer::State::kRefused;
    answer.error = QAbstractSocket::ProxyProtocolError;
    answer.text = QStringLiteral("The proxy's answer is longer than %1 bytes").arg(kMaxAnswerBytes);
    return answer;
  }
  answer.length = end + 4;
  const QList<QByteArray> status = head.left(head.indexOf("\r\n")).split(' ');
  const int code = status.size() > 1 && status[0].startsWith("HTTP/") ? status[1].toInt() : 0;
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
