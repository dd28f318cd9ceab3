#include "tests/net/exchange/LoginProxy.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <algorithm>
#include <map>

namespace net_test {

namespace {

constexpr int kMaxHeadBytes = 16 * 1024;
const QByteArray kTarget = "service.example:443";

QByteArray Header(const QByteArray& head, const QByteArray& name) {
  for (const QByteArray& line : head.split('\n')) {
    const int colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == name) {
      return line.mid(colon + 1).trimmed();
    }
  }
  return {};
}

std::map<QByteArray, QByteArray> Params(const QByteArray& text) {
  std::map<QByteArray, QByteArray> params;
  static const QRegularExpression pair("([A-Za-z0-9-]+)=(\"((?:[^\"\\\\]|\\\\.)*)\"|[^, ]*)");
  auto matches = pair.globalMatch(QString::fromLatin1(text));
  while (matches.hasNext()) {
    const auto match = matches.next();
    QString value = match.captured(3).isNull() ? match.captured(2) : match.captured(3);
    value.replace(QRegularExpression("\\\\(.)"), "\\1");
    params[match.captured(1).toLatin1().toLower()] = value.toLatin1();
  }
  return params;
}

QByteArray Utf16(const QByteArray& text) {
  QByteArray bytes;
  for (const QChar c : QString::fromUtf8(text)) {
    bytes += char(c.unicode() & 0xff);
    bytes += char(c.unicode() >> 8);
  }
  return bytes;
}

QByteArray Hmac(const QByteArray& key, const QByteArray& text) {
  return QMessageAuthenticationCode::hash(text, key, QCryptographicHash::Md5);
}

QByteArray Field(const QByteArray& message, int at) {
  if (message.size() < at + 8) return {};
  return message.mid(int(qFromLittleEndian<quint32>(message.constData() + at + 4)),
                     qFromLittleEndian<quint16>(message.constData() + at));
}

// Digest's answer as the proxy works it out for the challenge it sent.
bool RightDigest(const std::map<QByteArray, QByteArray>& got,
                 const std::map<QByteArray, QByteArray>& sent, const QByteArray& user,
                 const QByteArray& password) {
  const auto value = [](const std::map<QByteArray, QByteArray>& params, const char* name) {
    const auto found = params.find(name);
    return found == params.end() ? QByteArray() : found->second;
  };
  const QByteArray algorithm = value(sent, "algorithm").toLower();
  const auto hash = [&algorithm](const QByteArray& text) {
    return QCryptographicHash::hash(text, algorithm.startsWith("sha-256")
                                              ? QCryptographicHash::Sha256
                                              : QCryptographicHash::Md5)
        .toHex();
  };
  const QByteArray nonce = value(sent, "nonce");
  const QByteArray cnonce = value(got, "cnonce");
  QByteArray a1 = hash(user + ':' + value(sent, "realm") + ':' + password);
  if (algorithm.endsWith("-sess")) a1 = hash(a1 + ':' + nonce + ':' + cnonce);
  const QByteArray a2 = hash("CONNECT:" + value(got, "uri"));
  const QByteArray expected =
      sent.count("qop")
          ? hash(a1 + ':' + nonce + ':' + value(got, "nc") + ':' + cnonce + ":auth:" + a2)
          : hash(a1 + ':' + nonce + ':' + a2);
  return value(got, "username") == user && value(got, "uri") == kTarget &&
         value(got, "nonce") == nonce && value(got, "opaque") == value(sent, "opaque") &&
         value(got, "response") == expected;
}

}  // namespace

LoginProxy::LoginProxy(Asks asks) : asks_(std::move(asks)), challenges_(asks_.challenges) {
  thread_.Start(
      [this](QTcpServer& server, const std::function<void()>& serve) { Run(server, serve); });
}

LoginProxy::~LoginProxy() { thread_.Stop(); }

std::vector<std::string> LoginProxy::Seen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

void LoginProxy::Note(int connection, const QByteArray& kind, bool right) {
  std::lock_guard<std::mutex> lock(mutex_);
  seen_.push_back(std::to_string(connection) + ":" + kind.toStdString() + (right ? "" : " wrong"));
}

QByteArray LoginProxy::Answer(int connection, const QByteArray& head, bool& close) {
  const QByteArray login = Header(head, "proxy-authorization");
  const QByteArray kind = login.left(login.indexOf(' '));
  const QByteArray value = login.mid(login.indexOf(' ') + 1);
  QList<QByteArray> challenges(challenges_.begin(), challenges_.end());
  bool right = false;
  bool asks_again = false;  // NTLM's first message, or a right login answered as stale
  close = login.isEmpty() && asks_.first_closes;
  // Only a kind it offered counts.
  const bool offered =
      std::any_of(challenges.begin(), challenges.end(),
                  [&kind](const QByteArray& challenge) { return challenge.startsWith(kind); });
  if (login.isEmpty()) {
    Note(connection, "", true);
  } else if (!offered) {
    Note(connection, kind, false);
  } else if (kind == "Basic") {
    right = QByteArray::fromBase64(value) == asks_.user + ':' + asks_.password;
    Note(connection, kind, right);
  } else if (kind == "Digest") {
    const auto got = Params(value);
    for (const QByteArray& challenge : challenges) {
      const auto sent = Params(challenge.mid(challenge.indexOf(' ') + 1));
      const auto algorithm = got.find("algorithm");
      const auto offered = sent.find("algorithm");
      const bool same =
          (algorithm == got.end() && offered == sent.end()) ||
          (algorithm != got.end() && offered != sent.end() && algorithm->second == offered->second);
      if (challenge.startsWith("Digest") && same) {
        right = right || RightDigest(got, sent, asks_.user, asks_.password);
      }
    }
    if (right && said_stale_ < asks_.stale_answers) {
      const QByteArray nonce = "nonce=\"f2e4a9c71b" + QByteArray::number(++said_stale_) + '"';
      right = false;
      asks_again = true;
      challenges.clear();
      for (QByteArray& challenge : challenges_) {
        if (!challenge.startsWith("Digest")) continue;
        challenge = QString::fromLatin1(challenge)
                        .replace(QRegularExpression("nonce=\"[^\"]*\""), QString::fromLatin1(nonce))
                        .toLatin1();
        if (!challenge.endsWith(", stale=true")) challenge += ", stale=true";
        challenges.append(challenge);
      }
      Note(connection, "Digest, answered stale", true);
    } else {
      Note(connection, kind, right);
    }
  } else if (kind == "NTLM") {
    const QByteArray message = QByteArray::fromBase64(value);
    const quint32 type =
        message.size() >= 12 ? qFromLittleEndian<quint32>(message.constData() + 8) : 0;
    if (type == 1) {
      asks_again = true;
      Note(connection, "NTLM negotiate", true);
      if (!asks_.negotiate_refused.isEmpty()) {
        close = true;
        return asks_.negotiate_refused;
      }
      ntlm_challenge_ = QByteArray::number(qint64(0x1234567890abcdef), 16).left(8);
      const QByteArray info =
          QByteArray::fromHex("0200080043004f0052005000") + QByteArray::fromHex("00000000");
      QByteArray message2 = QByteArray("NTLMSSP\0\2\0\0\0", 12) +
                            QByteArray::fromHex("0000000030000000") +
                            QByteArray::fromHex("05828a00") + ntlm_challenge_ + QByteArray(8, '\0');
      QByteArray field(8, '\0');
      qToLittleEndian<quint16>(quint16(info.size()), field.data());
      qToLittleEndian<quint16>(quint16(info.size()), field.data() + 2);
      qToLittleEndian<quint32>(48, field.data() + 4);
      message2 += field + info;
      challenges = {"NTLM " + message2.toBase64()};
      close = asks_.ntlm_closes;
    } else {
      // The proxy's own NTLMv2 check: the proof under the key of its password.
      const QByteArray nt = Field(message, 20);
      const QByteArray domain = Field(message, 28);
      const QByteArray user = Field(message, 36);
      const int slash = asks_.user.indexOf('\\');
      const QByteArray known_user = asks_.user.mid(slash + 1);
      const QByteArray known_domain = slash < 0 ? QByteArray() : asks_.user.left(slash);
      const QByteArray nt_hash =
          QCryptographicHash::hash(Utf16(asks_.password), QCryptographicHash::Md4);
      const QByteArray key = Hmac(nt_hash, Utf16(known_user.toUpper() + known_domain));
      right = type == 3 && nt.size() > 16 && user == Utf16(known_user) &&
              domain == Utf16(known_domain) &&
              Hmac(key, ntlm_challenge_ + nt.mid(16)) == nt.left(16);
      Note(connection, "NTLM answer", right);
    }
  } else {
    Note(connection, kind, false);
  }
  if (right) return asks_.granted;
  if (!login.isEmpty() && !asks_again && !asks_.refused.isEmpty()) {
    close = true;
    return asks_.refused;
  }
  QByteArray answer = "HTTP/1.1 407 Proxy Authentication Required\r\n";
  for (const QByteArray& challenge : challenges)
    answer += "Proxy-Authenticate: " + challenge + "\r\n";
  if (close) answer += "Connection: close\r\n";
  const QByteArray page(asks_.page_bytes, 'p');
  if (!asks_.chunked_page) {
    return answer + "Content-Length: " + QByteArray::number(page.size()) + "\r\n\r\n" + page;
  }
  // Chunks of a few kilobytes as a proxy writes them, one size with an extension, a trailer.
  answer += "Transfer-Encoding: chunked\r\n\r\n";
  for (int at = 0; at < page.size(); at += 4000) {
    const QByteArray chunk = page.mid(at, 4000);
    answer += QByteArray::number(chunk.size(), 16) + (at == 0 ? ";style=corp" : "") + "\r\n" + chunk + "\r\n";
  }
  return answer + "0\r\nX-Page: end\r\n\r\n";
}

void LoginProxy::Run(QTcpServer& server, const std::function<void()>& serve) {
  int connections = 0;
  OnEachConnection(server, [this, &connections](QTcpSocket* socket) {
    const int connection = ++connections;
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
      QByteArray head = socket->property("head").toByteArray() + socket->readAll();
      while (head.contains("\r\n\r\n")) {
        const int end = head.indexOf("\r\n\r\n") + 4;
        bool close = false;
        const QByteArray answer = Answer(connection, head.left(end), close);
        head.remove(0, end);
        socket->write(answer);
        if (answer.startsWith("HTTP/1.1 200")) {
          socket->disconnect();  // the tunnel: the test reads on
          QObject::connect(socket, &QTcpSocket::readyRead, socket,
                           [socket] { socket->write(socket->readAll()); });
          return;
        }
        if (close) {
          socket->disconnectFromHost();
          return;
        }
      }
      if (head.size() > kMaxHeadBytes) socket->abort();
      socket->setProperty("head", head);
    });
  });
  serve();
}

}  // namespace net_test
