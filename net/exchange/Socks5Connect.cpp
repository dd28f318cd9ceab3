#include "net/exchange/Socks5Connect.h"

#include <QUrl>
#include <QtEndian>

#include "net/exchange/RefusedLogins.h"

namespace socks5_connect {

namespace {

constexpr char kVersion = 5;
constexpr char kNoLogin = 0, kPasswordLogin = 2;
constexpr char kNoMethod = char(0xff);
constexpr char kLoginVersion = 1;
constexpr char kConnect = 1;
constexpr char kIpv4 = 1, kName = 3, kIpv6 = 4;
// A name or login field holds at most so many bytes.
constexpr int kMaxFieldBytes = 255;

Answer Refused(QAbstractSocket::SocketError error, const QString& text) {
  Answer answer;
  answer.state = Answer::State::kRefused;
  answer.error = error;
  answer.text = text;
  return answer;
}

Answer ProtocolError() {
  return Refused(QAbstractSocket::ProxyProtocolError,
                 QStringLiteral("SOCKS version 5 protocol error"));
}

Answer Next(int length, const QByteArray& next) {
  Answer answer;
  answer.state = Answer::State::kNext;
  answer.length = length;
  answer.next = next;
  return answer;
}

QByteArray Field(const QByteArray& bytes) { return QByteArray(1, char(bytes.size())) + bytes; }

}  // namespace

bool ProxyLooksNamesUp(const QNetworkProxy& proxy) {
  return proxy.capabilities().testFlag(QNetworkProxy::HostNameLookupCapability);
}

Handshake::Handshake(const QNetworkProxy& proxy, const QString& host, const QHostAddress& address,
                     quint16 port, bool offer_login)
    : user_(proxy.user().toUtf8()),
      password_(proxy.password().toUtf8()),
      host_(host),
      address_(address),
      port_(port) {
  if (!offer_login && !(user_.isEmpty() && password_.isEmpty())) {
    withheld_ = true;
    user_.clear();
    password_.clear();
  }
}

QByteArray Handshake::Greeting() const {
  QByteArray greeting(1, kVersion);
  if (user_.isEmpty() && password_.isEmpty()) return greeting.append(char(1)).append(kNoLogin);
  return greeting.append(char(2)).append(kNoLogin).append(kPasswordLogin);
}

Answer Handshake::Read(const QByteArray& sent) {
  const QByteArray head = sent.left(kMaxAnswerBytes);
  switch (stage_) {
    case Stage::kChoice:
      return ReadChoice(head);
    case Stage::kLogin:
      return ReadLogin(head);
    case Stage::kReply:
      return ReadReply(head);
    case Stage::kDone:
      break;
  }
  return ProtocolError();
}

Answer Handshake::ReadChoice(const QByteArray& sent) {
  if (sent.size() < 2) return Answer();
  if (sent[0] != kVersion) return ProtocolError();
  const bool login = !user_.isEmpty() || !password_.isEmpty();
  if (sent[1] == kNoLogin) {
    stage_ = Stage::kReply;
    return Next(2, Request());
  }
  if (sent[1] == kPasswordLogin && login) {
    // Never cut: a part of the password is a wrong one.
    if (user_.size() > kMaxFieldBytes || password_.size() > kMaxFieldBytes) {
      return Refused(QAbstractSocket::ProxyAuthenticationRequiredError,
                     QStringLiteral("The proxy's user name or password is longer than %1 bytes in UTF-8")
                         .arg(kMaxFieldBytes));
    }
    stage_ = Stage::kLogin;
    return Next(2, QByteArray(1, kLoginVersion) + Field(user_) + Field(password_));
  }
  if (sent[1] == kNoMethod || sent[1] == kPasswordLogin) {
    return Refused(QAbstractSocket::ProxyAuthenticationRequiredError,
                   withheld_ ? refused_logins::NotTriedAgain()
                   : login   ? QStringLiteral("The proxy accepts none of the login methods offered")
                             : QStringLiteral("Proxy requires authentication"));
  }
  return ProtocolError();
}

Answer Handshake::ReadLogin(const QByteArray& sent) {
  if (sent.size() < 2) return Answer();
  if (sent[0] != kLoginVersion) return ProtocolError();
  if (sent[1] != 0) {
    Answer refused = Refused(QAbstractSocket::ProxyAuthenticationRequiredError,
                             QStringLiteral("Proxy authentication failed"));
    refused.login_refused = true;
    return refused;
  }
  stage_ = Stage::kReply;
  return Next(2, Request());
}

QByteArray Handshake::Request() const {
  QByteArray request;
  request.append(kVersion).append(kConnect).append(char(0));
  if (address_.protocol() == QAbstractSocket::IPv4Protocol) {
    request.append(kIpv4);
    char bytes[4];
    qToBigEndian<quint32>(address_.toIPv4Address(), bytes);
    request.append(bytes, 4);
  } else if (address_.protocol() == QAbstractSocket::IPv6Protocol) {
    request.append(kIpv6);
    const Q_IPV6ADDR bytes = address_.toIPv6Address();
    request.append(reinterpret_cast<const char*>(bytes.c), 16);
  } else {
    // A longer name cannot be asked for: the proxy then finds no such host.
    request.append(kName).append(Field(QUrl::toAce(host_).left(kMaxFieldBytes)));
  }
  char port[2];
  qToBigEndian<quint16>(port_, port);
  return request.append(port, 2);
}

Answer Handshake::ReadReply(const QByteArray& sent) {
  if (sent.size() < 5) return Answer();
  if (sent[0] != kVersion) return ProtocolError();
  int address_size = 0;
  switch (sent[3]) {
    case kIpv4:
      address_size = 4;
      break;
    case kIpv6:
      address_size = 16;
      break;
    case kName:
      address_size = 1 + static_cast<unsigned char>(sent[4]);
      break;
    default:
      return ProtocolError();
  }
  const int length = 4 + address_size + 2;
  if (sent.size() < length) return Answer();
  Answer answer;
  answer.length = length;
  answer.state = Answer::State::kRefused;
  switch (sent[1]) {
    case 0:
      stage_ = Stage::kDone;
      answer.state = Answer::State::kGranted;
      return answer;
    case 1:
      answer.error = QAbstractSocket::ProxyProtocolError;
      answer.text = QStringLiteral("General SOCKSv5 server failure");
      break;
    case 2:
      answer.error = QAbstractSocket::SocketAccessError;
      answer.text = QStringLiteral("Connection not allowed by SOCKSv5 server");
      break;
    case 3:
      answer.error = QAbstractSocket::NetworkError;
      answer.text = QStringLiteral("Network unreachable");
      break;
    case 4:  // also what a proxy says whose look-up of the name failed
      answer.error = QAbstractSocket::HostNotFoundError;
      answer.text = QStringLiteral("Host %1 not found").arg(host_);
      break;
    case 5:
      answer.error = QAbstractSocket::ConnectionRefusedError;
      answer.text = QStringLiteral("Connection refused");
      break;
    case 6:
      answer.error = QAbstractSocket::SocketTimeoutError;
      answer.text = QStringLiteral("TTL expired");
      break;
    case 7:
      answer.error = QAbstractSocket::UnsupportedSocketOperationError;
      answer.text = QStringLiteral("SOCKSv5 command not supported");
      break;
    case 8:
      answer.error = QAbstractSocket::UnsupportedSocketOperationError;
      answer.text = QStringLiteral("Address type not supported");
      break;
    default:
      answer.error = QAbstractSocket::ProxyProtocolError;
      answer.text = QStringLiteral("Unknown SOCKSv5 proxy error code 0x%1")
                        .arg(static_cast<unsigned char>(sent[1]), 2, 16, QLatin1Char('0'));
      break;
  }
  stage_ = Stage::kDone;
  return answer;
}

}  // namespace socks5_connect
