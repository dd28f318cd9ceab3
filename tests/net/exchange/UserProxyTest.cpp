// The user's proxy: an exchange reaches the service through the proxy that the environment
// names for its address, as Qt's own look-up gives it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/TimeScale.h"
#include "net/exchange/RefusedLogins.h"
#include "tests/net/exchange/ConnectProxy.h"
#include "tests/net/exchange/FakeService.h"
#include "tests/net/exchange/LoginProxy.h"
#include "tests/net/exchange/SocksProxy.h"

using namespace net_test;

namespace {

QByteArray ProxyAddress(quint16 port) { return "http://127.0.0.1:" + QByteArray::number(port); }

std::vector<std::string> Lines(const ConnectProxy& proxy) {
  std::vector<std::string> lines;
  for (const QByteArray& line : proxy.RequestLines()) lines.push_back(line.toStdString());
  return lines;
}

// One request that the proxy keeps from the service: the reply stays as it was, the log names
// `error`, and the user is told the service could not be reached.
void ExpectNotReached(TestClient& client, const char* error) {
  Bytes reply = {9};
  EXPECT_FALSE(client.api().Send(Text("request"), "px/u", true, reply));
  EXPECT_EQ(reply, Bytes({9}));
  EXPECT_TRUE(client.LogText().contains(error)) << client.LogText().toStdString();
  EXPECT_EQ(client.messages_, std::vector<std::string>({"SERVER_FAILED_TO_CONNECT"}));
}

}  // namespace

// The proxy answers as a proxy does whose look-up of the name failed; the log line names the
// host all the same. all_proxy beside https_proxy changes nothing for an https address.
TEST(UserProxy, AnExchangeGoesThroughTheHttpsProxy) {
  for (bool all_proxy_too : {false, true}) {
    SCOPED_TRACE(all_proxy_too ? "all_proxy beside it" : "https_proxy alone");
    ConnectProxy proxy("HTTP/1.1 404 Not Found");
    ConnectProxy other("HTTP/1.1 502 Bad Gateway");
    ASSERT_GT(proxy.port(), 0);
    ASSERT_GT(other.port(), 0);
    std::map<QByteArray, QByteArray> names = {{"https_proxy", ProxyAddress(proxy.port())}};
    if (all_proxy_too) names["all_proxy"] = ProxyAddress(other.port());
    ProxyVariables variables(names);
    TestClient client("https://service.example/", testtime::Ms(10000) / 1000.0);
    ExpectNotReached(client, "error=Host service.example not found");
    EXPECT_EQ(Lines(proxy), std::vector<std::string>({"CONNECT service.example:443 HTTP/1.1"}));
    EXPECT_EQ(Lines(other), std::vector<std::string>());
  }
}

// A proxy that asks for a login gets it once it asks, and then answers as one whose look-up
// of the name failed; the log holds neither the password nor anything made of it.
TEST(UserProxy, AProxyThatAsksForALoginIsAnswered) {
  for (const char* kind : {"Digest", "NTLM"}) {
    SCOPED_TRACE(kind);
    refused_logins::ForgetAll();
    LoginProxy::Asks asks;
    asks.user = "user";
    asks.password = "secret";
    asks.challenges = {
        std::string(kind) == "NTLM"
            ? QByteArray("NTLM")
            : QByteArray("Digest realm=\"corp\", qop=\"auth\", algorithm=SHA-256, nonce=\"abc\"")};
    asks.granted = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    LoginProxy proxy(asks);
    ASSERT_GT(proxy.port(), 0);
    ProxyVariables variables(
        {{"https_proxy", "http://user:secret@127.0.0.1:" + QByteArray::number(proxy.port())}});
    TestClient client("https://service.example/", testtime::Ms(10000) / 1000.0);
    Bytes reply = {9};
    EXPECT_FALSE(client.api().Send(Text("request"), "px/u", true, reply));
    const std::vector<std::string> seen = proxy.Seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "1:") << "no login before the proxy asked";
    EXPECT_EQ(seen.back(), std::string(kind) == "NTLM" ? "1:NTLM answer" : "1:Digest");
    EXPECT_TRUE(client.LogText().contains("error=Host service.example not found"))
        << client.LogText().toStdString();
    for (const char* secret : {"secret", "Proxy-Authorization", "Digest", "NTLM"}) {
      EXPECT_FALSE(client.LogText().contains(secret)) << secret;
    }
  }
}

// A proxy that refuses the connection is logged alike, a web proxy or a SOCKS5 one, whichever
// way the latter is asked for the service.
TEST(UserProxy, ARefusingProxyIsLoggedAlikeWhateverItsKind) {
  const QByteArray closed = "127.0.0.1:" + QByteArray::number(ClosedPort());
  for (const char* kind : {"http", "socks5", "socks5h"}) {
    const QByteArray scheme(kind);
    SCOPED_TRACE(scheme.toStdString());
    ProxyVariables variables({{"https_proxy", scheme + "://" + closed}});
    // An address: no name is looked up here.
    TestClient client("https://192.0.2.1/", testtime::Ms(10000) / 1000.0);
    ExpectNotReached(client, "error=Proxy connection refused");
  }
}

// A login the proxy refuses is logged as refused, unlike none at all, and tried once in a run:
// the start's later exchanges (each on a thread of its own) ask without it and say why. A web
// proxy (one that asks again, and one that closes after its 407 and answers a wrong login
// with a 401) and a SOCKS5 one alike; nothing of the login reaches the log.
TEST(UserProxy, ARefusedLoginIsTriedOnceInARun) {
  const QString failed = "error=Proxy authentication failed";
  const QString not_again =
      "error=Proxy authentication failed earlier in this run; the login is not tried again";
  for (const char* kind : {"http", "http 401", "socks5h"}) {
    SCOPED_TRACE(kind);
    refused_logins::ForgetAll();
    const bool says_401 = std::string(kind) == "http 401";
    LoginProxy::Asks asks;
    asks.user = "user";
    asks.password = "secret";
    asks.challenges = {"Basic realm=\"corp\""};
    asks.first_closes = says_401;
    if (says_401) asks.refused = "HTTP/1.0 401 Unauthorized\r\nConnection: close\r\n\r\n";
    LoginProxy web(asks);
    SocksProxy socks(quint16(ClosedPort()), "user", "secret");
    const bool through_web = std::string(kind) != "socks5h";
    const QByteArray scheme = through_web ? "http" : kind;
    const quint16 port = through_web ? web.port() : socks.port();
    ASSERT_GT(port, 0);
    ProxyVariables variables(
        {{"https_proxy", scheme + "://user:wr%C3%B6ng@127.0.0.1:" + QByteArray::number(port)}});
    TestClient client("https://service.example/", testtime::Ms(10000) / 1000.0);
    for (int exchange = 0; exchange < 3; ++exchange) {
      Bytes reply = {9};
      EXPECT_FALSE(client.api().Send(Text("request"), "px/u", exchange > 0, reply));
    }
    int refused = 0, withheld = 0;
    for (const QString& line : client.log_) {
      refused += line.endsWith(failed) ? 1 : 0;
      withheld += line.contains(not_again) ? 1 : 0;
    }
    EXPECT_EQ(refused, 1) << client.LogText().toStdString();
    EXPECT_EQ(withheld, 2) << client.LogText().toStdString();
    if (says_401) {
      EXPECT_EQ(web.Seen(), std::vector<std::string>({"1:", "2:Basic wrong", "3:", "4:"}));
    } else if (through_web) {
      EXPECT_EQ(web.Seen(), std::vector<std::string>({"1:", "1:Basic wrong", "2:", "3:"}));
    } else {
      const std::vector<SocksProxy::Seen> seen = socks.Requests();
      ASSERT_EQ(seen.size(), 3u);
      EXPECT_EQ(seen[0].password, QByteArray("wr\xc3\xb6ng"));
      EXPECT_TRUE(seen[1].password.isEmpty() && seen[2].password.isEmpty()) << "not given again";
    }
    const QByteArray basic = QByteArray("user:wr\xc3\xb6ng").toBase64();
    for (const QString& secret : {QString::fromUtf8("wr\xc3\xb6ng"), QString("wr%C3%B6ng"), QString(basic)}) {
      EXPECT_FALSE(client.LogText().contains(secret)) << secret.toStdString();
    }
  }
  refused_logins::ForgetAll();
}

// A SOCKS5 proxy checks the login's UTF-8 bytes, as other clients send them: a password with
// no Latin-1 form is taken, and the proxy then answers as one whose look-up of the name failed.
TEST(UserProxy, ASocksProxyIsGivenTheLoginAsUtf8) {
  refused_logins::ForgetAll();
  SocksProxy socks(quint16(ClosedPort()), "us\xc3\xa9r", "p\xc3\xa4ss\xe2\x82\xac", 4);
  ASSERT_GT(socks.port(), 0);
  ProxyVariables variables({{"https_proxy", "socks5h://us%C3%A9r:p%C3%A4ss%E2%82%AC@127.0.0.1:" +
                                                QByteArray::number(socks.port())}});
  TestClient client("https://service.example/", testtime::Ms(10000) / 1000.0);
  Bytes reply = {9};
  EXPECT_FALSE(client.api().Send(Text("request"), "px/u", true, reply));
  EXPECT_TRUE(client.LogText().contains("error=Host service.example not found")) << client.LogText().toStdString();
  ASSERT_EQ(socks.Requests().size(), 1u);
  EXPECT_EQ(socks.Requests()[0].address, QByteArray("service.example"));
}
