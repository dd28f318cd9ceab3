// The relay between Qt and the service: only a connection that knows the exchange's password
// is relayed, only to the service, and Close ends both sides.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QNetworkProxyFactory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "common/TimeScale.h"
#include "net/exchange/ExchangeRelay.h"
#include "net/exchange/ProxyPage.h"
#include "net/exchange/RefusedLogins.h"
#include "tests/net/exchange/ConnectProxy.h"
#include "tests/net/exchange/LoginProxy.h"
#include "tests/net/exchange/SocksProxy.h"

using net_test::LoginProxy;
using net_test::ProxyVariables;
using net_test::SocksProxy;

namespace {

// The relay's answer to a connect request it carried out.
const QByteArray kGranted = QByteArray::fromHex("05000001000000000000");

// More than any test here sends.
constexpr qint64 kUnbounded = qint64(1) << 40;

QUrl ServiceUrl(const char* host, quint16 port) { return QUrl(QString("http://%1:%2/").arg(host).arg(port)); }

// Runs events until done() or a few seconds have passed.
bool WaitUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < testtime::Ms(5000)) QTest::qWait(5);
  return done();
}

// Reads exactly count bytes, or what came before the peer closed or the wait ended.
QByteArray ReadBytes(QTcpSocket& socket, int count) {
  WaitUntil([&] { return socket.bytesAvailable() >= count || socket.state() != QAbstractSocket::ConnectedState; });
  return socket.read(count);
}

QByteArray PasswordRequest(const QString& user, const QString& password) {
  return QByteArray(1, 1).append(char(user.size())).append(user.toLatin1()).append(char(password.size()))
      .append(password.toLatin1());
}

QByteArray ConnectRequest(quint16 port) {
  QByteArray request = QByteArray::fromHex("050100017f000001");
  request.append(char(port >> 8)).append(char(port & 0xff));
  return request;
}

// Has the relay connect to the service by name, as Qt asks it, and returns all it answers
// (its SOCKS5 answers, then what came through the tunnel) up to the granted answers' length
// and count more.
QByteArray AskByName(QTcpSocket& client, const ExchangeRelay& relay, const QByteArray& name, quint16 port,
                     int count = 0) {
  client.connectToHost(QHostAddress::LocalHost, relay.Proxy().port());
  if (!client.waitForConnected(testtime::Ms(5000))) return {};
  QByteArray request = QByteArray::fromHex("050100") + char(3) + char(name.size()) + name + "..";
  qToBigEndian<quint16>(port, request.data() + request.size() - 2);
  client.write(QByteArray::fromHex("050102") + PasswordRequest(relay.Proxy().user(), relay.Proxy().password()) +
               request);
  return ReadBytes(client, 4 + kGranted.size() + count);
}

// What the relay answers when the service could not be reached through the proxy.
const QByteArray kProxyFailed = QByteArray::fromHex("05020100") + QByteArray::fromHex("05010001000000000000");

// Connects client to the relay and has it relayed to the service on 127.0.0.1:port; false
// when the relay did not grant it.
bool OpenThroughRelay(QTcpSocket& client, const ExchangeRelay& relay, quint16 port) {
  client.connectToHost(QHostAddress::LocalHost, relay.Proxy().port());
  if (!client.waitForConnected(testtime::Ms(5000))) return false;
  client.write(QByteArray::fromHex("050102") + PasswordRequest(relay.Proxy().user(), relay.Proxy().password()) +
               ConnectRequest(port));
  const QByteArray answers = QByteArray::fromHex("05020100") + kGranted;
  return ReadBytes(client, answers.size()) == answers;
}

}  // namespace

TEST(ExchangeRelay, OnlyTheExchangesConnectionReachesOnlyTheService) {
  QTcpServer service;
  ASSERT_TRUE(service.listen(QHostAddress::LocalHost, 0));
  const quint16 service_port = service.serverPort();
  ExchangeRelay relay;
  ASSERT_TRUE(relay.Listen(ServiceUrl("127.0.0.1", service_port), kUnbounded));
  const QNetworkProxy proxy = relay.Proxy();
  EXPECT_EQ(proxy.type(), QNetworkProxy::Socks5Proxy);
  EXPECT_EQ(proxy.hostName(), QStringLiteral("127.0.0.1"));
  EXPECT_FALSE(proxy.password().isEmpty());

  struct Case {
    const char* name;
    QByteArray greeting;
    QByteArray password;
    QByteArray request;
    QByteArray answers;  // everything the relay says, in order
  };
  const QByteArray right = PasswordRequest(proxy.user(), proxy.password());
  QString wrong_password = proxy.password();
  wrong_password[0] = wrong_password[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
  const std::vector<Case> cases = {
      {"no password offered", QByteArray::fromHex("050100"), {}, {}, QByteArray::fromHex("05ff")},
      {"a wrong password", QByteArray::fromHex("050102"), PasswordRequest(proxy.user(), wrong_password), {},
       QByteArray::fromHex("05020101")},
      {"another port", QByteArray::fromHex("050102"), right, ConnectRequest(quint16(service_port + 1)),
       QByteArray::fromHex("0502") + QByteArray::fromHex("0100") + QByteArray::fromHex("05020001000000000000")},
      {"the service", QByteArray::fromHex("05020002"), right, ConnectRequest(service_port),
       QByteArray::fromHex("0502") + QByteArray::fromHex("0100") + kGranted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, relay.Proxy().port());
    ASSERT_TRUE(client.waitForConnected(testtime::Ms(5000)));
    client.write(c.greeting + c.password + c.request);
    EXPECT_EQ(ReadBytes(client, c.answers.size()).toHex(), c.answers.toHex());
    if (!c.answers.endsWith(kGranted)) {
      // Refused before anything reached the service: the relay had decided by the close.
      EXPECT_TRUE(WaitUntil([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
      EXPECT_FALSE(service.hasPendingConnections());
      continue;
    }
    ASSERT_TRUE(WaitUntil([&] { return service.hasPendingConnections(); }));
    QTcpSocket* far = service.nextPendingConnection();
    client.write("request");
    EXPECT_EQ(ReadBytes(*far, 7), QByteArray("request"));
    far->write("reply");
    EXPECT_EQ(ReadBytes(client, 5), QByteArray("reply"));
    // Once closed, neither side is read or written any more.
    relay.Close();
    EXPECT_TRUE(WaitUntil([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(WaitUntil([&] { return far->state() == QAbstractSocket::UnconnectedState; }));
  }
}

// The service's closing is passed on once Qt has everything sent before it, however much that
// is: the relay holds back what Qt has not taken, and lets it go as Qt reads.
TEST(ExchangeRelay, TheServicesLastBytesArriveBeforeItsEnd) {
  QTcpServer service;
  ASSERT_TRUE(service.listen(QHostAddress::LocalHost, 0));
  ExchangeRelay relay;
  ASSERT_TRUE(relay.Listen(ServiceUrl("localhost", service.serverPort()), kUnbounded));
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, relay.Proxy().port());
  ASSERT_TRUE(client.waitForConnected(testtime::Ms(5000)));
  QByteArray request = QByteArray::fromHex("050102") + PasswordRequest(relay.Proxy().user(), relay.Proxy().password());
  request += QByteArray::fromHex("0501000309") + "localhost" + QByteArray::fromHex("0000");
  qToBigEndian<quint16>(service.serverPort(), request.data() + request.size() - 2);
  client.write(request);
  const QByteArray answers = QByteArray::fromHex("05020100") + kGranted;
  EXPECT_EQ(ReadBytes(client, answers.size()).toHex(), answers.toHex());
  ASSERT_TRUE(WaitUntil([&] { return service.hasPendingConnections(); }));
  QTcpSocket* far = service.nextPendingConnection();
  const QByteArray sent(8 * ExchangeRelay::kMaxPendingBytes, 'x');
  far->write(sent);
  far->disconnectFromHost();
  QByteArray received;
  WaitUntil([&] {
    received += client.readAll();
    return client.state() == QAbstractSocket::UnconnectedState && client.bytesAvailable() == 0;
  });
  received += client.readAll();
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent);
}

// The relay reaches the service as Qt's own look-up says for the service's address.
TEST(ExchangeRelay, TheServiceIsReachedThroughTheProxyOfItsAddress) {
  const QByteArray proxy = "http://127.0.0.1:3128";
  struct Case {
    const char* name;
    std::map<QByteArray, QByteArray> variables;
    const char* url;
    QNetworkProxy::ProxyType type;
    quint16 port;
  };
  const std::vector<Case> cases = {
      {"https_proxy", {{"https_proxy", proxy}}, "https://service.example/", QNetworkProxy::HttpProxy, 3128},
      {"all_proxy beside it", {{"https_proxy", proxy}, {"all_proxy", "http://127.0.0.1:3129"}},
       "https://service.example/", QNetworkProxy::HttpProxy, 3128},
      {"a SOCKS proxy", {{"https_proxy", "socks5://127.0.0.1:1080"}}, "https://service.example:8443/",
       QNetworkProxy::Socks5Proxy, 1080},
      {"a SOCKS proxy that looks names up", {{"https_proxy", "socks5h://127.0.0.1:1081"}},
       "https://service.example/", QNetworkProxy::Socks5Proxy, 1081},
      {"no_proxy names the host", {{"https_proxy", proxy}, {"no_proxy", "other.example,service.example"}},
       "https://service.example/", QNetworkProxy::NoProxy, 0},
      {"this machine", {{"https_proxy", proxy}, {"http_proxy", proxy}}, "http://127.0.0.1:8080/",
       QNetworkProxy::NoProxy, 0},
      {"no proxy named", {}, "https://service.example/", QNetworkProxy::NoProxy, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProxyVariables variables(c.variables);
    ExchangeRelay relay;
    ASSERT_TRUE(relay.Listen(QUrl(c.url), kUnbounded));
    EXPECT_EQ(relay.ServiceProxy().type(), c.type);
    if (c.type == QNetworkProxy::NoProxy) continue;
    EXPECT_EQ(relay.ServiceProxy().hostName(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(relay.ServiceProxy().port(), c.port);
  }
}

// Connections that do not give the password are closed within a second or so, and beyond a
// few at once at the start; afterwards the exchange's own connection is relayed as before.
TEST(ExchangeRelay, ConnectionsWithoutThePasswordAreFewAndBrief) {
  QTcpServer service;
  ASSERT_TRUE(service.listen(QHostAddress::LocalHost, 0));
  ExchangeRelay relay;
  ASSERT_TRUE(relay.Listen(ServiceUrl("127.0.0.1", service.serverPort()), kUnbounded));
  const int beyond = 3;
  std::vector<std::unique_ptr<QTcpSocket>> silent;
  std::vector<int> closing_order;
  for (int i = 0; i < ExchangeRelay::kMaxUnknownLinks + beyond; ++i) {
    silent.push_back(std::make_unique<QTcpSocket>());
    QObject::connect(silent.back().get(), &QTcpSocket::disconnected,
                     [&closing_order, i] { closing_order.push_back(i); });
    silent.back()->connectToHost(QHostAddress::LocalHost, relay.Proxy().port());
    ASSERT_TRUE(silent.back()->waitForConnected(testtime::Ms(5000)));
  }
  // One that has begun and then says nothing more is no different.
  silent.front()->write(QByteArray::fromHex("050102"));
  EXPECT_TRUE(WaitUntil([&] { return closing_order.size() == silent.size(); }));
  ASSERT_EQ(closing_order.size(), silent.size());
  std::vector<int> first(closing_order.begin(), closing_order.begin() + beyond);
  std::sort(first.begin(), first.end());
  const int kept = ExchangeRelay::kMaxUnknownLinks;
  EXPECT_EQ(first, std::vector<int>({kept, kept + 1, kept + 2})) << "the connections beyond the first few went first";

  QTcpSocket client;
  EXPECT_TRUE(OpenThroughRelay(client, relay, service.serverPort()));
  EXPECT_TRUE(WaitUntil([&] { return service.hasPendingConnections(); }));
}

// Once the service has sent more than the relay's bound, both sides are closed and the relay
// says so; Qt has been given no more than the bound.
TEST(ExchangeRelay, NoMoreThanItsBoundIsPassedOn) {
  QTcpServer service;
  ASSERT_TRUE(service.listen(QHostAddress::LocalHost, 0));
  ExchangeRelay relay;
  const qint64 bound = 3 * ExchangeRelay::kMaxPendingBytes + 1000;
  ASSERT_TRUE(relay.Listen(ServiceUrl("127.0.0.1", service.serverPort()), bound));
  bool too_much = false;
  QObject::connect(&relay, &ExchangeRelay::PassedTooMuch, [&too_much] { too_much = true; });
  QTcpSocket client;
  ASSERT_TRUE(OpenThroughRelay(client, relay, service.serverPort()));
  ASSERT_TRUE(WaitUntil([&] { return service.hasPendingConnections(); }));
  QTcpSocket* far = service.nextPendingConnection();
  far->write(QByteArray(16 * ExchangeRelay::kMaxPendingBytes, 'x'));
  qint64 received = 0;
  WaitUntil([&] {
    received += client.readAll().size();
    return client.state() == QAbstractSocket::UnconnectedState;
  });
  received += client.readAll().size();
  EXPECT_TRUE(too_much);
  EXPECT_LE(received, bound);
  EXPECT_GT(received, bound - ExchangeRelay::kMaxPendingBytes);
  EXPECT_EQ(client.state(), QAbstractSocket::UnconnectedState);
  EXPECT_TRUE(WaitUntil([&] { return far->state() == QAbstractSocket::UnconnectedState; }));
}

// Through a web proxy the relay asks for the tunnel itself, without the login the proxy's
// address carries while the proxy has not asked for one, and relays once it is granted: what
// the proxy sent after its answer too.
TEST(ExchangeRelay, AWebProxysTunnelIsRelayed) {
  QTcpServer proxy;
  ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost, 0));
  ProxyVariables variables({{"https_proxy", "http://user:pass@127.0.0.1:" + QByteArray::number(proxy.serverPort())}});
  ExchangeRelay relay;
  ASSERT_TRUE(relay.Listen(QUrl("https://service.example/"), kUnbounded));
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, relay.Proxy().port());
  ASSERT_TRUE(client.waitForConnected(testtime::Ms(5000)));
  client.write(QByteArray::fromHex("050102") + PasswordRequest(relay.Proxy().user(), relay.Proxy().password()) +
               QByteArray::fromHex("050100030f") + "service.example" + QByteArray::fromHex("01bb"));
  ASSERT_TRUE(WaitUntil([&] { return proxy.hasPendingConnections(); }));
  QTcpSocket* far = proxy.nextPendingConnection();
  const QByteArray request =
      "CONNECT service.example:443 HTTP/1.1\r\nHost: service.example:443\r\n\r\n";
  EXPECT_EQ(ReadBytes(*far, request.size()), request);
  far->write("HTTP/1.1 200 Connection established\r\n\r\nhello");
  const QByteArray answers = QByteArray::fromHex("05020100") + kGranted + "hello";
  EXPECT_EQ(ReadBytes(client, answers.size()).toHex(), answers.toHex());
  client.write("request");
  EXPECT_EQ(ReadBytes(*far, 7), QByteArray("request"));
}

// A proxy that asks for a login is answered in the strongest kind it offers that the relay
// speaks, after its 407 and never before, on a new connection when the proxy ended its own
// (but NTLM's on one only). The proxy checks each answer against its password.
TEST(ExchangeRelay, AWebProxyIsAnsweredInTheKindItAsksFor) {
  const QByteArray nonce =
      "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"";
  const QByteArray md5 = "Digest realm=\"proxy@corp\", " + nonce;
  const QByteArray md5_qop =
      "Digest realm=\"proxy@corp\", qop=\"auth,auth-int\", algorithm=MD5, " + nonce;
  const QByteArray sess = "Digest realm=\"proxy@corp\", qop=\"auth\", algorithm=MD5-sess, " + nonce;
  const QByteArray sha = "Digest realm=\"proxy@corp\", algorithm=SHA-256, " + nonce;
  const QByteArray sha_qop =
      "Digest realm=\"proxy@corp\", qop=\"auth\", algorithm=SHA-256, " + nonce;
  const QString asks = QStringLiteral("Proxy requires authentication");
  struct Case {
    const char* name;
    LoginProxy::Asks asks;
    QByteArray login;  // as the proxy's address writes it
    std::vector<std::string> seen;
    QString failure;  // empty: granted
  };
  const auto proxy_asks = [](std::vector<QByteArray> challenges, bool first_closes = false) {
    LoginProxy::Asks asks;
    asks.challenges = std::move(challenges);
    asks.user = "user";
    asks.password = "sec:r\"et";
    asks.first_closes = first_closes;
    return asks;
  };
  LoginProxy::Asks ntlm = proxy_asks({"NTLM"});
  ntlm.user = "CORP\\user";
  LoginProxy::Asks ntlm_after_close = ntlm;
  ntlm_after_close.first_closes = true;
  LoginProxy::Asks ntlm_closes = ntlm;
  ntlm_closes.ntlm_closes = true;
  // Company proxies send a styled page of tens of kilobytes with their 407.
  const int kCompanyPage = 21 * 1024;
  LoginProxy::Asks big_page = proxy_asks({"Basic realm=\"proxy\""});
  big_page.page_bytes = kCompanyPage;
  LoginProxy::Asks ntlm_page = ntlm;
  ntlm_page.page_bytes = kCompanyPage;
  LoginProxy::Asks ntlm_chunked_page = ntlm_page;
  ntlm_chunked_page.chunked_page = true;
  const int beyond = int(proxy_page::kMaxBytes) + 1;
  LoginProxy::Asks endless_page = big_page;
  endless_page.page_bytes = beyond;
  LoginProxy::Asks endless_chunked_page = endless_page;
  endless_chunked_page.chunked_page = true;
  LoginProxy::Asks ntlm_endless_page = ntlm;
  ntlm_endless_page.page_bytes = beyond;
  LoginProxy::Asks stale = proxy_asks({sha_qop});
  stale.stale_answers = 1;
  LoginProxy::Asks ever_stale = stale;
  ever_stale.stale_answers = 3;
  LoginProxy::Asks escaped = proxy_asks({md5});
  escaped.user = "us@er";
  const QByteArray login = "user:sec%3Ar%22et@";
  const std::vector<Case> cases = {
      {"Basic, the proxy ending its connection",
       proxy_asks({"Basic realm=\"proxy\""}, true),
       login,
       {"1:", "2:Basic"},
       ""},
      {"Digest MD5 without qop", proxy_asks({md5}), login, {"1:", "1:Digest"}, ""},
      {"Digest MD5 with qop", proxy_asks({md5_qop}), login, {"1:", "1:Digest"}, ""},
      {"Digest MD5-sess", proxy_asks({sess}), login, {"1:", "1:Digest"}, ""},
      {"Digest SHA-256 without qop, the proxy ending its connection",
       proxy_asks({sha}, true),
       login,
       {"1:", "2:Digest"},
       ""},
      {"Digest SHA-256 with qop", proxy_asks({sha_qop}), login, {"1:", "1:Digest"}, ""},
      {"the strongest of several",
       proxy_asks({"Negotiate", "NTLM", "Basic realm=x", md5_qop + ", " + sha_qop}),
       login,
       {"1:", "1:Digest"},
       ""},
      {"an escaped login", escaped, "us%40er:sec%3Ar%22et@", {"1:", "1:Digest"}, ""},
      {"NTLM", ntlm, "CORP%5Cuser:sec%3Ar%22et@", {"1:", "1:NTLM negotiate", "1:NTLM answer"}, ""},
      {"NTLM after the proxy ended its first connection",
       ntlm_after_close,
       "CORP%5Cuser:sec%3Ar%22et@",
       {"1:", "2:NTLM negotiate", "2:NTLM answer"},
       ""},
      {"NTLM, the proxy ending the connection of its challenge",
       ntlm_closes,
       "CORP%5Cuser:sec%3Ar%22et@",
       {"1:", "1:NTLM negotiate"},
       asks},
      {"a 407 page beyond the answer's head", big_page, login, {"1:", "1:Basic"}, ""},
      {"NTLM behind a company's 407 page",
       ntlm_page,
       "CORP%5Cuser:sec%3Ar%22et@",
       {"1:", "1:NTLM negotiate", "1:NTLM answer"},
       ""},
      {"NTLM behind a company's 407 page in chunks",
       ntlm_chunked_page,
       "CORP%5Cuser:sec%3Ar%22et@",
       {"1:", "1:NTLM negotiate", "1:NTLM answer"},
       ""},
      {"a page beyond what is read away", endless_page, login, {"1:", "2:Basic"}, ""},
      {"chunks beyond what is read away", endless_chunked_page, login, {"1:", "2:Basic"}, ""},
      {"NTLM's challenge with a page beyond what is read away",
       ntlm_endless_page,
       "CORP%5Cuser:sec%3Ar%22et@",
       {"1:", "2:NTLM negotiate"},
       "The proxy's 407 page is longer than 1048576 bytes"},
      {"a kind the relay does not speak",
       proxy_asks({"Negotiate", "Kerberos"}),
       login,
       {"1:"},
       asks},
      {"a wrong password", proxy_asks({sha_qop}), "user:wrong@", {"1:", "1:Digest wrong"},
       "Proxy authentication failed"},
      {"Digest whose nonce the proxy says has run out", stale, login,
       {"1:", "1:Digest, answered stale", "1:Digest"}, ""},
      {"Digest whose every new nonce the proxy says has run out", ever_stale, login,
       {"1:", "1:Digest, answered stale", "1:Digest, answered stale"}, asks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    refused_logins::ForgetAll();
    LoginProxy proxy(c.asks);
    ASSERT_GT(proxy.port(), 0);
    ProxyVariables variables(
        {{"https_proxy", "http://" + c.login + "127.0.0.1:" + QByteArray::number(proxy.port())}});
    ExchangeRelay relay;
    ASSERT_TRUE(relay.Listen(QUrl("https://service.example/"), kUnbounded));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, relay.Proxy().port());
    ASSERT_TRUE(client.waitForConnected(testtime::Ms(5000)));
    client.write(QByteArray::fromHex("050102") +
                 PasswordRequest(relay.Proxy().user(), relay.Proxy().password()) +
                 QByteArray::fromHex("050100030f") + "service.example" +
                 QByteArray::fromHex("01bb"));
    const QByteArray granted = QByteArray::fromHex("05020100") + kGranted + "hello";
    const QByteArray answers = ReadBytes(client, granted.size());
    if (c.failure.isEmpty()) {
      EXPECT_EQ(answers.toHex(), granted.toHex());
      client.write("request");
      EXPECT_EQ(ReadBytes(client, 7), QByteArray("request")) << "through the tunnel and back";
    } else {
      EXPECT_EQ(
          answers.toHex(),
          (QByteArray::fromHex("05020100") + QByteArray::fromHex("05010001000000000000")).toHex());
    }
    EXPECT_EQ(relay.ServiceFailure().toStdString(), c.failure.toStdString());
    EXPECT_EQ(proxy.Seen(), c.seen);
    EXPECT_EQ(refused_logins::Refused(relay.ServiceProxy()),
              c.failure == "Proxy authentication failed")
        << "the refused logins of the run";
  }
  refused_logins::ForgetAll();
}

// A login a proxy refused is given to it once in a run: a later exchange asks without it and
// says why. Another login to the same proxy is still given. A proxy may refuse a login with a
// 401 where others ask again with their 407: to a CONNECT that carried the login, only the
// proxy can have said it.
TEST(ExchangeRelay, ALoginRefusedIsNotGivenAgainInTheRun) {
  const QString failed = "Proxy authentication failed";
  const QString not_again = refused_logins::NotTriedAgain();
  struct Case {
    const char* name;
    std::vector<QByteArray> challenges;
    QByteArray user;
    std::vector<std::string> seen;  // the first exchange's, then the second's
    // Ends each connection after its 407, and answers a wrong login with a 401.
    bool says_401 = false;
  };
  const std::vector<Case> cases = {
      {"Basic", {"Basic realm=\"proxy\""}, "user", {"1:", "1:Basic wrong", "2:"}},
      {"Digest", {"Digest realm=\"corp\", qop=\"auth\", algorithm=SHA-256, nonce=\"abc\""}, "user",
       {"1:", "1:Digest wrong", "2:"}},
      {"NTLM", {"NTLM"}, "CORP\\user", {"1:", "1:NTLM negotiate", "1:NTLM answer wrong", "2:"}},
      {"Basic, refused with a 401", {"Basic realm=\"proxy\""}, "user",
       {"1:", "2:Basic wrong", "3:"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    refused_logins::ForgetAll();
    LoginProxy::Asks asks;
    asks.challenges = c.challenges;
    asks.user = c.user;
    asks.password = "secret";
    if (c.says_401) {
      asks.first_closes = true;
      asks.refused =
          "HTTP/1.0 401 Unauthorized\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
          "<html><body><h1>Unauthorized</h1></body></html>\n";
    }
    LoginProxy proxy(asks);
    ASSERT_GT(proxy.port(), 0);
    const QByteArray at = "127.0.0.1:" + QByteArray::number(proxy.port());
    const QByteArray user = QUrl::toPercentEncoding(QString::fromLatin1(c.user));
    for (const QString& failure : {failed, not_again}) {
      ProxyVariables variables({{"https_proxy", "http://" + user + ":wrong@" + at}});
      ExchangeRelay relay;
      ASSERT_TRUE(relay.Listen(QUrl("https://service.example/"), kUnbounded));
      QTcpSocket client;
      EXPECT_EQ(AskByName(client, relay, "service.example", 443).toHex(), kProxyFailed.toHex());
      EXPECT_EQ(relay.ServiceFailure().toStdString(), failure.toStdString());
    }
    EXPECT_EQ(proxy.Seen(), c.seen);
    // The right password is another login: it is given.
    ProxyVariables variables({{"https_proxy", "http://" + user + ":secret@" + at}});
    ExchangeRelay relay;
    ASSERT_TRUE(relay.Listen(QUrl("https://service.example/"), kUnbounded));
    QTcpSocket client;
    EXPECT_EQ(AskByName(client, relay, "service.example", 443, 5), QByteArray::fromHex("05020100") + kGranted + "hello");
    EXPECT_TRUE(relay.ServiceFailure().isEmpty()) << relay.ServiceFailure().toStdString();
  }

  // A SOCKS5 proxy alike: the second exchange offers no login.
  refused_logins::ForgetAll();
  QTcpServer service;
  ASSERT_TRUE(service.listen(QHostAddress::LocalHost, 0));
  SocksProxy socks(service.serverPort(), "user", "secret");
  ASSERT_GT(socks.port(), 0);
  const QByteArray at = "127.0.0.1:" + QByteArray::number(socks.port());
  for (const QString& failure : {failed, not_again}) {
    ProxyVariables variables({{"https_proxy", "socks5h://user:wrong@" + at}});
    ExchangeRelay relay;
    ASSERT_TRUE(relay.Listen(QUrl("https://service.example/"), kUnbounded));
    QTcpSocket client;
    EXPECT_EQ(AskByName(client, relay, "service.example", 443).toHex(), kProxyFailed.toHex());
    EXPECT_EQ(relay.ServiceFailure().toStdString(), failure.toStdString());
  }
  ProxyVariables variables({{"https_proxy", "socks5h://user:secret@" + at}});
  ExchangeRelay relay;
  ASSERT_TRUE(relay.Listen(QUrl("https://service.example/"), kUnbounded));
  QTcpSocket client;
  EXPECT_EQ(AskByName(client, relay, "service.example", 443).toHex(), (QByteArray::fromHex("05020100") + kGranted).toHex());
  const std::vector<SocksProxy::Seen> seen = socks.Requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].methods.toHex(), "0002");
  EXPECT_EQ(seen[0].password, QByteArray("wrong"));
  EXPECT_EQ(seen[1].methods.toHex(), "00") << "no login offered";
  EXPECT_TRUE(seen[1].user.isEmpty() && seen[1].password.isEmpty());
  EXPECT_EQ(seen[2].password, QByteArray("secret"));

  // A 401 to a CONNECT that carried no login refused none: it is told as it stands.
  refused_logins::ForgetAll();
  net_test::ConnectProxy unauthorized("HTTP/1.0 401 Unauthorized");
  ASSERT_GT(unauthorized.port(), 0);
  {
    const QByteArray at = "127.0.0.1:" + QByteArray::number(unauthorized.port());
    ProxyVariables variables({{"https_proxy", "http://user:secret@" + at}});
    ExchangeRelay relay;
    ASSERT_TRUE(relay.Listen(QUrl("https://service.example/"), kUnbounded));
    QTcpSocket client;
    EXPECT_EQ(AskByName(client, relay, "service.example", 443).toHex(), kProxyFailed.toHex());
    EXPECT_EQ(relay.ServiceFailure().toStdString(), "The proxy answered 401");
    EXPECT_FALSE(refused_logins::Refused(relay.ServiceProxy()));
  }
  refused_logins::ForgetAll();
}

// NTLM's first message holds no password: a proxy that answers it with 401 refused no login.
// The failure is told as it stands, and the next exchange of the run gives the login again.
TEST(ExchangeRelay, A401ToNtlmsNegotiateRefusesNoLogin) {
  refused_logins::ForgetAll();
  LoginProxy::Asks asks;
  asks.challenges = {"NTLM"};
  asks.user = "CORP\\user";
  asks.password = "secret";
  asks.negotiate_refused = "HTTP/1.0 401 Unauthorized\r\nConnection: close\r\n\r\n";
  LoginProxy proxy(asks);
  ASSERT_GT(proxy.port(), 0);
  const QByteArray at = "127.0.0.1:" + QByteArray::number(proxy.port());
  for (int exchange = 0; exchange < 2; ++exchange) {
    SCOPED_TRACE(exchange);
    ProxyVariables variables({{"https_proxy", "http://CORP%5Cuser:secret@" + at}});
    ExchangeRelay relay;
    ASSERT_TRUE(relay.Listen(QUrl("https://service.example/"), kUnbounded));
    QTcpSocket client;
    EXPECT_EQ(AskByName(client, relay, "service.example", 443).toHex(), kProxyFailed.toHex());
    EXPECT_EQ(relay.ServiceFailure().toStdString(), "The proxy answered 401");
    EXPECT_FALSE(refused_logins::Refused(relay.ServiceProxy()));
  }
  EXPECT_EQ(proxy.Seen(), (std::vector<std::string>{"1:", "1:NTLM negotiate", "2:", "2:NTLM negotiate"}));
  refused_logins::ForgetAll();
}

// A SOCKS5 proxy is given the login as UTF-8, the bytes it checks; one whose UTF-8 form is
// longer than the protocol holds is not sent, cut or whole.
TEST(ExchangeRelay, ASocksLoginGoesAsUtf8) {
  refused_logins::ForgetAll();
  QTcpServer service;
  ASSERT_TRUE(service.listen(QHostAddress::LocalHost, 0));
  const QByteArray user = "us\xc3\xa9r";                              // usér
  const QByteArray password = "\xd0\xbf\xd0\xb0\xd1\x80\xe2\x82\xac";  // пар€: no Latin-1 form
  SocksProxy socks(service.serverPort(), user, password);
  ASSERT_GT(socks.port(), 0);
  const QByteArray at = "@127.0.0.1:" + QByteArray::number(socks.port());
  struct Case {
    const char* name;
    QByteArray login;  // as the proxy's address writes it
    QByteArray answers;
    QString failure;
  };
  const QByteArray long_password = QUrl::toPercentEncoding(QString(128, QChar(0xe9)));  // 256 bytes as UTF-8
  const std::vector<Case> cases = {
      {"the login", QUrl::toPercentEncoding(QString::fromUtf8(user)) + ":" +
                        QUrl::toPercentEncoding(QString::fromUtf8(password)),
       QByteArray::fromHex("05020100") + kGranted, ""},
      {"a password longer than 255 bytes as UTF-8", "user:" + long_password, kProxyFailed,
       "The proxy's user name or password is longer than 255 bytes in UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProxyVariables variables({{"https_proxy", "socks5h://" + c.login + at}});
    ExchangeRelay relay;
    ASSERT_TRUE(relay.Listen(QUrl("https://service.example/"), kUnbounded));
    QTcpSocket client;
    EXPECT_EQ(AskByName(client, relay, "service.example", 443).toHex(), c.answers.toHex());
    EXPECT_EQ(relay.ServiceFailure().toStdString(), c.failure.toStdString());
  }
  const std::vector<SocksProxy::Seen> seen = socks.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].user, user);
  EXPECT_EQ(seen[0].password, password);
  EXPECT_TRUE(seen[1].password.isEmpty()) << "nothing of the long password was sent";
}

// Through socks5h the service's name goes to the proxy and is never looked up here; through
// socks5 it is looked up here and the proxy is given the address. The service is named
// localhost, so that no name leaves this machine (Qt's own look-up never proxies it: the
// proxy is the one the variable names for any other host).
TEST(ExchangeRelay, TheServicesNameIsLookedUpHereOnlyThroughSocks5) {
  QTcpServer service;
  ASSERT_TRUE(service.listen(QHostAddress::LocalHost, 0));
  for (const char* scheme : {"socks5h", "socks5"}) {
    SCOPED_TRACE(scheme);
    SocksProxy socks(service.serverPort());
    ASSERT_GT(socks.port(), 0);
    ProxyVariables variables({{"https_proxy", QByteArray(scheme) + "://127.0.0.1:" + QByteArray::number(socks.port())}});
    const QUrl url(QString("https://localhost:%1/").arg(service.serverPort()));
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    ExchangeRelay relay;
    ASSERT_TRUE(relay.ListenThrough(url, kUnbounded, proxies));
    ASSERT_EQ(relay.ServiceProxy().type(), QNetworkProxy::Socks5Proxy);
    QTcpSocket client;
    EXPECT_EQ(AskByName(client, relay, "localhost", service.serverPort()).toHex(),
              (QByteArray::fromHex("05020100") + kGranted).toHex());
    const std::vector<SocksProxy::Seen> seen = socks.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].port, service.serverPort());
    if (std::string(scheme) == "socks5h") {
      EXPECT_EQ(seen[0].address_type, 3) << "by name";
      EXPECT_EQ(seen[0].address, QByteArray("localhost"));
    } else {
      // This machine's address, IPv4 or IPv6 as the look-up gives it first.
      const bool v4 = seen[0].address_type == 1 && seen[0].address.toHex() == "7f000001";
      const bool v6 = seen[0].address_type == 4 && seen[0].address.toHex() == QByteArray(15, '\0').toHex() + "01";
      EXPECT_TRUE(v4 || v6) << "by address: type " << seen[0].address_type << ", " << seen[0].address.toHex().toStdString();
    }
  }
}
