// The relay between Qt and the service: only a connection that knows the exchange's password
// is relayed, only to the service, and Close ends both sides.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

#include "common/TimeScale.h"
#include "net/exchange/ExchangeRelay.h"

namespace {

// The relay's answer to a connect request it carried out.
const QByteArray kGranted = QByteArray::fromHex("05000001000000000000");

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

}  // namespace

TEST(ExchangeRelay, OnlyTheExchangesConnectionReachesOnlyTheService) {
  QTcpServer service;
  ASSERT_TRUE(service.listen(QHostAddress::LocalHost, 0));
  const quint16 service_port = service.serverPort();
  ExchangeRelay relay;
  ASSERT_TRUE(relay.Listen(QStringLiteral("127.0.0.1"), service_port));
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
  ASSERT_TRUE(relay.Listen(QStringLiteral("localhost"), service.serverPort()));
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
