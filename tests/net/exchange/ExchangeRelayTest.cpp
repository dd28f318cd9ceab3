// The relay between Qt and the service: only a connection that knows the exchange's password
// is relayed, only to the service, and Close ends both sides.
#include <gtest/gtest.h>

#include "tests/net/exchange/RelaySupport.h"

using namespace relay_test;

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
