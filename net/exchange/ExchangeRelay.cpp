#include "net/exchange/ExchangeRelay.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxyFactory>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <algorithm>

#include "net/exchange/ProxyConnect.h"
#include "net/exchange/ProxyLogin.h"
#include "net/exchange/ProxyPage.h"
#include "net/exchange/RefusedLogins.h"
#include "net/exchange/Socks5Connect.h"

namespace {

// SOCKS5 (RFC 1928) with a user name and password (RFC 1929).
constexpr char kVersion = 5;
constexpr char kPasswordMethod = 2;
constexpr char kNoMethod = char(0xff);
constexpr char kPasswordVersion = 1;
constexpr char kConnect = 1;
constexpr char kIpv4 = 1, kName = 3, kIpv6 = 4;
// Reply codes.
constexpr char kGranted = 0, kFailure = 1, kNotAllowed = 2, kNetworkUnreachable = 3, kHostUnreachable = 4,
               kRefused = 5, kCommandNotSupported = 7;

QByteArray Reply(char code) {
  QByteArray reply;
  reply.append(kVersion).append(code).append(char(0)).append(kIpv4);
  reply.append(QByteArray(6, '\0'));  // no bound address: the client never needs it
  return reply;
}

QString RandomHex(int bytes) {
  QByteArray random(bytes, '\0');
  for (char& c : random) c = char(QRandomGenerator::system()->bounded(256));
  return QString::fromLatin1(random.toHex());
}

// Equal texts, in a time that depends on their lengths only.
bool SameSecret(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  for (int i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

// The relay's answer for a connection to the service that failed so.
char ReplyCode(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return kRefused;
    case QAbstractSocket::HostNotFoundError: return kHostUnreachable;
    case QAbstractSocket::NetworkError: return kNetworkUnreachable;
    case QAbstractSocket::SocketAccessError: return kNotAllowed;
    default: return kFailure;
  }
}

// The first way to the service that a plain connection can take: no proxy, or a proxy that
// tunnels (an HTTP proxy's CONNECT, SOCKS5).
QNetworkProxy FirstTunnel(const QList<QNetworkProxy>& proxies) {
  for (QNetworkProxy proxy : proxies) {
    if (proxy.type() == QNetworkProxy::NoProxy) return proxy;
    // Qt gives a socks5h:// proxy (names looked up by the proxy) without the tunnelling its
    // sockets ask for, and would then go straight to the service: it tunnels all the same.
    const QNetworkProxy::Capabilities lookup = QNetworkProxy::HostNameLookupCapability;
    if (proxy.type() == QNetworkProxy::Socks5Proxy && proxy.capabilities() == lookup) {
      proxy.setCapabilities(lookup | QNetworkProxy::TunnelingCapability);
    } else if (proxy.type() == QNetworkProxy::Socks5Proxy) {
      proxy.setCapabilities(proxy.capabilities() & ~lookup);  // socks5://: the relay looks names up
    }
    const bool tunnels = proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::Socks5Proxy;
    if (tunnels && proxy.capabilities().testFlag(QNetworkProxy::TunnelingCapability)) return proxy;
  }
  return QNetworkProxy(QNetworkProxy::NoProxy);
}

}  // namespace

struct ExchangeRelay::Link {
  enum class Stage { kGreeting, kPassword, kRequest, kConnecting, kRelaying, kEnded };
  Stage stage = Stage::kGreeting;
  QTcpSocket* client = nullptr;   // Qt's connection to the relay
  QTcpSocket* service = nullptr;  // the relay's connection to the service
  QByteArray received;            // the client's bytes not yet understood
  bool service_ended = false;
  bool through_web_proxy = false;  // service is a web proxy's connection, its tunnel asked for here
  std::unique_ptr<socks5_connect::Handshake> socks;  // service is a SOCKS5 proxy's: the way through it
  std::unique_ptr<QObject> lookup;  // the look-up of the service's address, while it runs
  QTimer password_wait;           // ends a link that has not given the password in time
  proxy_login::Login proxy_login;  // the web proxy's, once it asks for one
  bool login_withheld = false;     // the proxy refused it earlier in the run: not given again
  std::unique_ptr<proxy_page::Page> page;  // the 407's page being read away, the login to follow
  bool page_bound = false;         // that login is good on this connection only
  QObject calls;                   // the context of the link's later calls: they go with it

  bool Unknown() const { return stage == Stage::kGreeting || stage == Stage::kPassword; }
};

ExchangeRelay::ExchangeRelay(QObject* parent) : QObject(parent), server_(this) {
  connect(&server_, &QTcpServer::newConnection, this, &ExchangeRelay::Accept);
}

ExchangeRelay::~ExchangeRelay() { Close(); }

bool ExchangeRelay::Listen(const QUrl& service, qint64 max_passed_bytes) {
  return ListenThrough(service, max_passed_bytes,
                       QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(service)));
}

bool ExchangeRelay::ListenThrough(const QUrl& service, qint64 max_passed_bytes,
                                  const QList<QNetworkProxy>& proxies) {
  Close();  // a relay of an earlier request ends first: its password goes with it
  DropEndedLinks();
  host_ = service.host();
  const bool tls = service.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
  port_ = quint16(service.port(tls ? 443 : 80));
  service_proxy_ = FirstTunnel(proxies);
  service_failure_.clear();
  max_passed_bytes_ = max_passed_bytes;
  passed_bytes_ = 0;
  user_ = RandomHex(8);
  password_ = RandomHex(16);
  return server_.listen(QHostAddress::LocalHost, 0) || server_.listen(QHostAddress::LocalHostIPv6, 0);
}

QNetworkProxy ExchangeRelay::Proxy() const {
  return QNetworkProxy(QNetworkProxy::Socks5Proxy, server_.serverAddress().toString(), server_.serverPort(), user_,
                       password_);
}

void ExchangeRelay::Close() {
  server_.close();
  for (const std::unique_ptr<Link>& link : links_) {
    link->stage = Link::Stage::kEnded;
    link->client->disconnect(this);
    link->client->abort();
    if (link->service) {
      link->service->disconnect(this);
      link->service->abort();
    }
  }
}

void ExchangeRelay::Accept() {
  DropEndedLinks();
  while (QTcpSocket* client = server_.nextPendingConnection()) {
    client->setParent(this);
    const auto unknown = std::count_if(links_.begin(), links_.end(),
                                       [](const std::unique_ptr<Link>& link) { return link->Unknown(); });
    // Only Qt's own connection is expected: others that keep the relay waiting are not let
    // hold its descriptors.
    if (unknown >= kMaxUnknownLinks) {
      client->abort();
      client->deleteLater();
      continue;
    }
    client->setReadBufferSize(kMaxPendingBytes);
    links_.push_back(std::make_unique<Link>());
    Link& link = *links_.back();
    link.client = client;
    link.password_wait.setSingleShot(true);
    connect(&link.password_wait, &QTimer::timeout, this, [this, &link] { PasswordWaitPassed(link); });
    link.password_wait.start(kPasswordWaitMs);
    connect(client, &QTcpSocket::readyRead, this, [this, &link] { ReadClient(link); });
    connect(client, &QTcpSocket::bytesWritten, this, [this, &link] { ReadService(link); });
    connect(client, &QTcpSocket::disconnected, this, [&link] {
      link.stage = Link::Stage::kEnded;
      if (link.service) link.service->abort();
    });
  }
}

void ExchangeRelay::PasswordWaitPassed(Link& link) {
  if (!link.Unknown()) return;
  link.stage = Link::Stage::kEnded;
  link.client->abort();
}

void ExchangeRelay::DropEndedLinks() {
  const auto ended = [](const std::unique_ptr<Link>& link) {
    const bool closed = link->client->state() == QAbstractSocket::UnconnectedState &&
                        (!link->service || link->service->state() == QAbstractSocket::UnconnectedState);
    return link->stage == Link::Stage::kEnded && closed;
  };
  for (const std::unique_ptr<Link>& link : links_) {
    if (!ended(link)) continue;
    // Its signals reach the link no more: the sockets go once their events are done.
    link->client->disconnect(this);
    link->client->deleteLater();
    if (link->service) {
      link->service->disconnect(this);
      link->service->deleteLater();
    }
  }
  links_.erase(std::remove_if(links_.begin(), links_.end(), ended), links_.end());
}

void ExchangeRelay::Refuse(Link& link, const QByteArray& answer) {
  link.stage = Link::Stage::kEnded;
  link.client->write(answer);
  link.client->disconnectFromHost();
}

bool ExchangeRelay::Negotiate(Link& link) {
  QByteArray& in = link.received;
  if (link.stage == Link::Stage::kGreeting) {
    if (in.size() < 2) return true;
    const int methods = static_cast<unsigned char>(in[1]);
    if (in.size() < 2 + methods) return true;
    if (in[0] != kVersion || !in.mid(2, methods).contains(kPasswordMethod)) {
      Refuse(link, QByteArray(1, kVersion).append(kNoMethod));
      return false;
    }
    in.remove(0, 2 + methods);
    link.client->write(QByteArray(1, kVersion).append(kPasswordMethod));
    link.stage = Link::Stage::kPassword;
  }
  if (link.stage == Link::Stage::kPassword) {
    if (in.size() < 2) return true;
    const int user_size = static_cast<unsigned char>(in[1]);
    if (in.size() < 3 + user_size) return true;
    const int password_size = static_cast<unsigned char>(in[2 + user_size]);
    if (in.size() < 3 + user_size + password_size) return true;
    const bool known = in[0] == kPasswordVersion && SameSecret(in.mid(2, user_size), user_.toLatin1()) &&
                       SameSecret(in.mid(3 + user_size, password_size), password_.toLatin1());
    if (!known) {
      Refuse(link, QByteArray(1, kPasswordVersion).append(char(1)));
      return false;
    }
    in.remove(0, 3 + user_size + password_size);
    link.client->write(QByteArray(1, kPasswordVersion).append(char(0)));
    link.stage = Link::Stage::kRequest;
  }
  if (link.stage == Link::Stage::kRequest) {
    if (in.size() < 5) return true;
    int address_size = 0;  // 0: an address type the relay does not know
    if (in[3] == kIpv4) {
      address_size = 4;
    } else if (in[3] == kIpv6) {
      address_size = 16;
    } else if (in[3] == kName) {
      address_size = 1 + static_cast<unsigned char>(in[4]);
    }
    if (in.size() < 4 + address_size + 2) return true;
    if (in[0] != kVersion || in[1] != kConnect || address_size == 0) {
      Refuse(link, Reply(kCommandNotSupported));
      return false;
    }
    QString host;
    if (in[3] == kName) {
      host = QString::fromLatin1(in.mid(5, address_size - 1));
    } else {
      QByteArray raw = in.mid(4, address_size);
      host = address_size == 4 ? QHostAddress(qFromBigEndian<quint32>(raw.constData())).toString()
                               : QHostAddress(reinterpret_cast<const quint8*>(raw.constData())).toString();
    }
    const quint16 port = qFromBigEndian<quint16>(in.constData() + 4 + address_size);
    in.remove(0, 4 + address_size + 2);
    const bool same_host = host.compare(host_, Qt::CaseInsensitive) == 0 ||
                           (!QHostAddress(host).isNull() && QHostAddress(host) == QHostAddress(host_));
    // Only the service is reached through the relay.
    if (!same_host || port != port_) {
      Refuse(link, Reply(kNotAllowed));
      return false;
    }
    link.stage = Link::Stage::kConnecting;
    link.service = new QTcpSocket(this);
    link.service->setReadBufferSize(kMaxPendingBytes);
    connect(link.service, &QTcpSocket::connected, this, [this, &link] { ServiceConnected(link); });
    connect(link.service, &QTcpSocket::errorOccurred, this, [this, &link] { ServiceFailed(link); });
    connect(link.service, &QTcpSocket::readyRead, this, [this, &link] { ReadService(link); });
    connect(link.service, &QTcpSocket::bytesWritten, this, [this, &link] { ReadClient(link); });
    connect(link.service, &QTcpSocket::disconnected, this, [this, &link] {
      link.service_ended = true;
      ReadService(link);
    });
    // A web proxy's CONNECT (ProxyConnect) and a SOCKS5 proxy's (Socks5Connect) the relay asks
    // itself, never through any proxy of Qt's.
    link.through_web_proxy = service_proxy_.type() == QNetworkProxy::HttpProxy;
    if (service_proxy_.type() == QNetworkProxy::Socks5Proxy) {
      ConnectThroughSocks(link);
    } else if (link.through_web_proxy) {
      link.service->setProxy(QNetworkProxy::NoProxy);
      link.service->connectToHost(service_proxy_.hostName(), service_proxy_.port());
    } else {
      link.service->setProxy(service_proxy_);
      link.service->connectToHost(host, port);
    }
  }
  return true;
}

void ExchangeRelay::ConnectThroughSocks(Link& link) {
  link.service->setProxy(QNetworkProxy::NoProxy);
  // address null: the service is asked for by name.
  const auto connect_asking_for = [this, &link](const QHostAddress& address) {
    link.socks = std::make_unique<socks5_connect::Handshake>(service_proxy_, host_, address, port_,
                                                             !refused_logins::Refused(service_proxy_));
    link.service->connectToHost(service_proxy_.hostName(), service_proxy_.port());
  };
  const QHostAddress literal(host_);
  if (socks5_connect::ProxyLooksNamesUp(service_proxy_) || !literal.isNull()) {
    connect_asking_for(literal);
    return;
  }
  // Looked up beside the exchange's events; a link that ends first takes its look-up along.
  link.lookup = std::make_unique<QObject>();
  QHostInfo::lookupHost(
      host_, link.lookup.get(), [&link, connect_asking_for](const QHostInfo& info) {
        link.lookup.release()->deleteLater();
        if (link.stage != Link::Stage::kConnecting) return;
        // A name only the proxy knows is asked for by name, as Qt's own SOCKS5 socket always did.
        connect_asking_for(info.error() == QHostInfo::NoError ? info.addresses().value(0)
                                                              : QHostAddress());
      });
}

void ExchangeRelay::ReadSocksAnswer(Link& link) {
  for (;;) {
    const socks5_connect::Answer answer = link.socks->Read(link.service->peek(socks5_connect::kMaxAnswerBytes));
    switch (answer.state) {
      case socks5_connect::Answer::State::kIncomplete: return;
      case socks5_connect::Answer::State::kNext:
        link.service->read(answer.length);
        link.service->write(answer.next);
        break;
      case socks5_connect::Answer::State::kGranted:
        link.service->read(answer.length);
        Granted(link);
        return;
      case socks5_connect::Answer::State::kRefused:
        if (answer.login_refused) refused_logins::Remember(service_proxy_);
        service_failure_ = answer.text;
        Refuse(link, Reply(ReplyCode(answer.error)));
        link.service->disconnect(this);
        link.service->abort();
        return;
    }
  }
}

void ExchangeRelay::ServiceConnected(Link& link) {
  if (link.stage != Link::Stage::kConnecting) return;
  if (link.socks) {
    link.service->write(link.socks->Greeting());
    return;  // granted once the proxy says so
  }
  if (link.through_web_proxy) {
    link.service->write(proxy_connect::Request(host_, port_, link.proxy_login.Authorization()));
    return;  // granted once the proxy says so
  }
  Granted(link);
}

void ExchangeRelay::Granted(Link& link) {
  link.stage = Link::Stage::kRelaying;
  link.client->write(Reply(kGranted));
  ReadClient(link);
  ReadService(link);
}

void ExchangeRelay::ReadProxyAnswer(Link& link) {
  if (link.page) {
    ReadPage(link);
    return;
  }
  const proxy_connect::Answer answer =
      proxy_connect::Read(link.service->peek(proxy_connect::kMaxAnswerBytes), host_);
  if (answer.state == proxy_connect::Answer::State::kIncomplete) return;
  const bool login_asked = answer.error == QAbstractSocket::ProxyAuthenticationRequiredError;
  if (login_asked && AnswerLogin(link, answer)) return;
  if (answer.status == 401) {
    link.proxy_login.Unauthorized();
    if (link.proxy_login.Refused()) refused_logins::Remember(service_proxy_);
  }
  if (answer.state == proxy_connect::Answer::State::kRefused) {
    service_failure_ = answer.text;
    if (login_asked && link.login_withheld) {
      service_failure_ = refused_logins::NotTriedAgain();
    } else if (link.proxy_login.Refused()) {
      service_failure_ = QStringLiteral("Proxy authentication failed");
    }
    Refuse(link, Reply(ReplyCode(answer.error)));
    link.service->disconnect(this);
    link.service->abort();
    return;
  }
  link.service->read(answer.length);
  Granted(link);
}

bool ExchangeRelay::AnswerLogin(Link& link, const proxy_connect::Answer& answer) {
  if (refused_logins::Refused(service_proxy_)) {
    link.login_withheld = true;
    return false;
  }
  const bool bound = link.proxy_login.BoundToConnection();
  if (!link.proxy_login.Challenged(answer.challenges, service_proxy_,
                                   proxy_connect::Target(host_, port_))) {
    if (link.proxy_login.Refused()) refused_logins::Remember(service_proxy_);
    return false;
  }
  if (answer.keeps_connection) {
    // The page is read away first: the login follows it on this connection.
    link.service->read(answer.length);
    link.page = std::make_unique<proxy_page::Page>(answer.chunked ? proxy_page::Page::Chunked()
                                                                  : proxy_page::Page::OfLength(answer.body_length));
    link.page_bound = bound;
    ReadPage(link);
    return true;
  }
  if (bound) return false;  // NTLM's answer is good on the challenge's connection only
  Reconnect(link);
  return true;
}

void ExchangeRelay::ReadPage(Link& link) {
  proxy_page::Page& page = *link.page;
  // What the socket holds is at most kMaxPendingBytes: the page goes through it piece by piece.
  for (;;) {
    const qint64 taken = page.Take(link.service->peek(kMaxPendingBytes));
    link.service->read(taken);
    if (page.Done() || !page.Fault().isEmpty() || taken == 0) break;
  }
  if (page.Done()) {
    link.page.reset();
    ServiceConnected(link);
    return;
  }
  if (page.Fault().isEmpty()) return;  // the rest is on its way
  const QString fault = page.Fault();
  link.page.reset();
  if (!link.page_bound) {
    Reconnect(link);
    return;
  }
  service_failure_ = fault;
  Refuse(link, Reply(kFailure));
  link.service->disconnect(this);
  link.service->abort();
}

void ExchangeRelay::Reconnect(Link& link) {
  // The proxy ends this connection, or its page cannot be read to its end: the login goes on
  // a new one, once this one's events are done.
  {
    const QSignalBlocker quiet(link.service);
    link.service->abort();
  }
  QTimer::singleShot(0, &link.calls, [this, &link] {
    if (link.stage != Link::Stage::kConnecting) return;  // closed meanwhile
    link.service_ended = false;
    link.service->connectToHost(service_proxy_.hostName(), service_proxy_.port());
  });
}

void ExchangeRelay::ServiceFailed(Link& link) {
  if (link.stage == Link::Stage::kConnecting) {
    const QAbstractSocket::SocketError error = link.service->error();
    // Qt's own text would name no host: the relay's answer carries none.
    if (link.through_web_proxy || link.socks) {
      service_failure_ = error == QAbstractSocket::ConnectionRefusedError ? QStringLiteral("Proxy connection refused")
                         : error == QAbstractSocket::HostNotFoundError   ? QStringLiteral("Proxy server not found")
                         : error == QAbstractSocket::RemoteHostClosedError
                             ? QStringLiteral("Proxy connection closed prematurely")
                             : link.service->errorString();
    } else {
      service_failure_ = error == QAbstractSocket::HostNotFoundError ? QStringLiteral("Host %1 not found").arg(host_)
                                                                     : link.service->errorString();
    }
    Refuse(link, Reply(link.through_web_proxy || link.socks ? kFailure : ReplyCode(error)));
    return;
  }
  // The service's end of the stream is passed on once Qt has what came before it.
  if (link.service->error() == QAbstractSocket::RemoteHostClosedError) return;
  link.stage = Link::Stage::kEnded;
  link.client->abort();
}

void ExchangeRelay::ReadClient(Link& link) {
  if (link.stage == Link::Stage::kEnded) return;
  if (link.stage != Link::Stage::kRelaying) {
    if (link.stage == Link::Stage::kConnecting) return;  // the rest waits for the service
    link.received += link.client->readAll();
    Negotiate(link);
    return;
  }
  if (!link.received.isEmpty()) {
    link.service->write(link.received);
    link.received.clear();
  }
  // The request goes on as fast as the service takes it, never all of it held here.
  const qint64 room = kMaxPendingBytes - link.service->bytesToWrite();
  if (room > 0 && link.client->bytesAvailable() > 0) link.service->write(link.client->read(room));
}

void ExchangeRelay::ReadService(Link& link) {
  if (link.stage == Link::Stage::kConnecting && link.through_web_proxy) {
    ReadProxyAnswer(link);
    return;
  }
  if (link.stage == Link::Stage::kConnecting && link.socks) {
    ReadSocksAnswer(link);
    return;
  }
  if (link.stage != Link::Stage::kRelaying) return;
  const qint64 room = kMaxPendingBytes - link.client->bytesToWrite();
  if (room > 0 && link.service->bytesAvailable() > 0) {
    // Qt keeps all of a status line or header it is given: no more than a reply may hold
    // reaches it.
    if (passed_bytes_ + std::min(room, link.service->bytesAvailable()) > max_passed_bytes_) {
      Close();
      emit PassedTooMuch();
      return;
    }
    const QByteArray bytes = link.service->read(room);
    passed_bytes_ += bytes.size();
    link.client->write(bytes);
  }
  if (link.service_ended && link.service->bytesAvailable() == 0) {
    link.stage = Link::Stage::kEnded;
    link.client->disconnectFromHost();
  }
}
