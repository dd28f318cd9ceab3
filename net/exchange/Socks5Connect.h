#pragma once
// The relay's own way through a SOCKS5 proxy (RFC 1928, with the RFC 1929 login). Qt's SOCKS5
// socket reads everything the proxy delivers into a buffer of its own, however fast the
// service sends, so the relay speaks to the proxy itself on a plain socket and reads no more
// of its answers than each may hold.
#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QString>

namespace socks5_connect {

// The longest answer: a reply naming its bound address by a name of 255 bytes.
constexpr int kMaxAnswerBytes = 4 + 1 + 255 + 2;

// Whether the proxy is to look the service's name up (socks5h://, which the relay's proxy
// look-up gives with HostNameLookupCapability); otherwise the relay looks it up and asks for
// the address.
bool ProxyLooksNamesUp(const QNetworkProxy& proxy);

struct Answer {
  enum class State { kIncomplete, kNext, kGranted, kRefused };
  State state = State::kIncomplete;
  int length = 0;   // the answer's bytes; what follows is the proxy's next answer or the tunnel
  QByteArray next;  // kNext: what to send the proxy now
  QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;  // when refused
  QString text;  // why it was refused, for the log; never a credential
  bool login_refused = false;  // refused: the proxy said the user name and password were wrong
};

// One way through the proxy to the service: the greeting, the login when the proxy asks for
// it, then CONNECT to the service's name or to its address.
class Handshake {
 public:
  // address null: the proxy is given host by name. The login is the proxy's own user name
  // and password, as UTF-8 (as other clients send them, and the web proxy's login goes);
  // without offer_login (the proxy refused it earlier in the run) it is not offered.
  Handshake(const QNetworkProxy& proxy, const QString& host, const QHostAddress& address,
            quint16 port, bool offer_login = true);

  // What to send the proxy first: the methods it may choose (no login, and the user name and
  // password when there is one).
  QByteArray Greeting() const;
  // Reads the proxy's answer to what was sent last from the start of what it has sent since
  // (at most kMaxAnswerBytes of it), and says what comes next.
  Answer Read(const QByteArray& sent);

 private:
  enum class Stage { kChoice, kLogin, kReply, kDone };

  Answer ReadChoice(const QByteArray& sent);
  Answer ReadLogin(const QByteArray& sent);
  Answer ReadReply(const QByteArray& sent);
  QByteArray Request() const;

  Stage stage_ = Stage::kChoice;
  QByteArray user_;
  QByteArray password_;
  bool withheld_ = false;  // there is a login, not offered
  QString host_;
  QHostAddress address_;
  quint16 port_ = 0;
};

}  // namespace socks5_connect
