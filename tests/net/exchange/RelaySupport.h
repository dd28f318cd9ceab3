// What the relay tests share: the SOCKS5 requests Qt sends the relay, and waits on its answers.
#pragma once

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

namespace relay_test {

// The relay's answer to a connect request it carried out.
inline const QByteArray kGranted = QByteArray::fromHex("05000001000000000000");

// More than any test here sends.
inline constexpr qint64 kUnbounded = qint64(1) << 40;

inline QUrl ServiceUrl(const char* host, quint16 port) { return QUrl(QString("http://%1:%2/").arg(host).arg(port)); }

// Runs events until done() or a few seconds have passed.
inline bool WaitUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < testtime::Ms(5000)) QTest::qWait(5);
  return done();
}

// Reads exactly count bytes, or what came before the peer closed or the wait ended.
inline QByteArray ReadBytes(QTcpSocket& socket, int count) {
  WaitUntil([&] { return socket.bytesAvailable() >= count || socket.state() != QAbstractSocket::ConnectedState; });
  return socket.read(count);
}

inline QByteArray PasswordRequest(const QString& user, const QString& password) {
  return QByteArray(1, 1).append(char(user.size())).append(user.toLatin1()).append(char(password.size()))
      .append(password.toLatin1());
}

inline QByteArray ConnectRequest(quint16 port) {
  QByteArray request = QByteArray::fromHex("050100017f000001");
  request.append(char(port >> 8)).append(char(port & 0xff));
  return request;
}

// Has the relay connect to the service by name, as Qt asks it, and returns all it answers
// (its SOCKS5 answers, then what came through the tunnel) up to the granted answers' length
// and count more.
inline QByteArray AskByName(QTcpSocket& client, const ExchangeRelay& relay, const QByteArray& name, quint16 port,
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
inline const QByteArray kProxyFailed = QByteArray::fromHex("05020100") + QByteArray::fromHex("05010001000000000000");

// Connects client to the relay and has it relayed to the service on 127.0.0.1:port; false
// when the relay did not grant it.
inline bool OpenThroughRelay(QTcpSocket& client, const ExchangeRelay& relay, quint16 port) {
  client.connectToHost(QHostAddress::LocalHost, relay.Proxy().port());
  if (!client.waitForConnected(testtime::Ms(5000))) return false;
  client.write(QByteArray::fromHex("050102") + PasswordRequest(relay.Proxy().user(), relay.Proxy().password()) +
               ConnectRequest(port));
  const QByteArray answers = QByteArray::fromHex("05020100") + kGranted;
  return ReadBytes(client, answers.size()) == answers;
}


}  // namespace relay_test
