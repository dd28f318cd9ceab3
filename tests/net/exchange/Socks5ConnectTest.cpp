// The relay's way through a SOCKS5 proxy: what it sends at each step, and how much of each
// answer it reads.
#include <gtest/gtest.h>

#include <vector>

#include "net/exchange/Socks5Connect.h"

using socks5_connect::Answer;
using socks5_connect::Handshake;

namespace {

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// A granted reply whose bound address is an IPv4 one.
const QByteArray kGranted = Hex("05000001c000020101bb");

}  // namespace

TEST(Socks5Connect, EachAnswerIsReadToItsEndAndAnsweredInTurn) {
  const QNetworkProxy plain(QNetworkProxy::Socks5Proxy, "127.0.0.1", 1080);
  const QNetworkProxy login(QNetworkProxy::Socks5Proxy, "127.0.0.1", 1080,
                            QString::fromUtf8("us\xc3\xa9r"), "pass word");
  const QNetworkProxy long_login(QNetworkProxy::Socks5Proxy, "127.0.0.1", 1080, "user",
                                 QString(256, 'p'));
  // 128 characters, in 256 bytes of UTF-8 (128 of Latin-1).
  const QNetworkProxy long_utf8_login(QNetworkProxy::Socks5Proxy, "127.0.0.1", 1080, "user",
                                      QString(128, QChar(0xe9)));
  // No Latin-1 form: the euro sign.
  const QNetworkProxy euro_login(QNetworkProxy::Socks5Proxy, "127.0.0.1", 1080, "user",
                                 QString::fromUtf8("pass\xe2\x82\xac"));
  const QByteArray by_name = Hex("050100030f") + "service.example" + Hex("01bb");
  const QByteArray login_request = Hex("0105") + "us\xc3\xa9r" + Hex("09") + "pass word";
  const QByteArray too_long = "The proxy's user name or password is longer than 255 bytes in UTF-8";
  struct Step {
    QByteArray sent;  // what the proxy has sent since the relay's last words
    Answer::State state;
    int length;
    QByteArray next;  // kNext: the relay's words
    QString text;     // kRefused
  };
  struct Case {
    const char* name;
    QNetworkProxy proxy;
    QHostAddress address;
    QByteArray greeting;
    std::vector<Step> steps;
  };
  const QString no_login = "Proxy requires authentication";
  const std::vector<Case> cases = {
      {"no login, by name, the tunnel's bytes after the reply",
       plain,
       {},
       Hex("050100"),
       {{Hex("05"), Answer::State::kIncomplete, 0, {}, {}},
        {Hex("0500"), Answer::State::kNext, 2, by_name, {}},
        {Hex("05000001c0000201"), Answer::State::kIncomplete, 0, {}, {}},
        {kGranted + "\x16\x03", Answer::State::kGranted, 10, {}, {}}}},
      {"a login (UTF-8), by IPv4 address",
       login,
       QHostAddress("192.0.2.1"),
       Hex("05020002"),
       {{Hex("0502"), Answer::State::kNext, 2, login_request, {}},
        {Hex("01"), Answer::State::kIncomplete, 0, {}, {}},
        {Hex("0100"), Answer::State::kNext, 2, Hex("05010001c000020101bb"), {}},
        {kGranted, Answer::State::kGranted, 10, {}, {}}}},
      {"a login the proxy does not need, by IPv6 address, a reply that names its address",
       login,
       QHostAddress("2001:db8::1"),
       Hex("05020002"),
       {{Hex("0500"),
         Answer::State::kNext,
         2,
         Hex("0501000420010db800000000000000000000000101bb"),
         {}},
        {Hex("050000030d") + "proxy.example", Answer::State::kIncomplete, 0, {}, {}},
        {Hex("050000030d") + "proxy.example" + Hex("0438") + "tls",
         Answer::State::kGranted,
         20,
         {},
         {}}}},
      {"a reply bound to an IPv6 address",
       plain,
       {},
       Hex("050100"),
       {{Hex("0500"), Answer::State::kNext, 2, by_name, {}},
        {Hex("0500000400000000000000000000000000000001") + Hex("04"),
         Answer::State::kIncomplete,
         0,
         {},
         {}},
        {Hex("050000040000000000000000000000000000000104380000"),
         Answer::State::kGranted,
         22,
         {},
         {}}}},
      {"no login offered, the proxy wants one",
       plain,
       {},
       Hex("050100"),
       {{Hex("05ff"), Answer::State::kRefused, 0, {}, no_login}}},
      {"no login offered, the proxy asks for it anyway",
       plain,
       {},
       Hex("050100"),
       {{Hex("0502"), Answer::State::kRefused, 0, {}, no_login}}},
      {"a login offered, the proxy takes neither",
       login,
       {},
       Hex("05020002"),
       {{Hex("05ff"),
         Answer::State::kRefused,
         0,
         {},
         "The proxy accepts none of the login methods offered"}}},
      {"the login refused",
       login,
       {},
       Hex("05020002"),
       {{Hex("0502"), Answer::State::kNext, 2, login_request, {}},
        {Hex("0101"), Answer::State::kRefused, 0, {}, "Proxy authentication failed"}}},
      {"a login longer than the protocol holds",
       long_login,
       {},
       Hex("05020002"),
       {{Hex("0502"), Answer::State::kRefused, 0, {}, too_long}}},
      {"a login longer than the protocol holds as UTF-8 only",
       long_utf8_login,
       {},
       Hex("05020002"),
       {{Hex("0502"), Answer::State::kRefused, 0, {}, too_long}}},
      {"a password of no Latin-1 form",
       euro_login,
       {},
       Hex("05020002"),
       {{Hex("0502"), Answer::State::kNext, 2, Hex("010475736572") + Hex("07") + "pass\xe2\x82\xac", {}}}},
      {"no SOCKS5: a web proxy's answer",
       plain,
       {},
       Hex("050100"),
       {{"HTTP/1.1 400 Bad Request\r\n\r\n",
         Answer::State::kRefused,
         0,
         {},
         "SOCKS version 5 protocol error"}}},
      {"a reply of an address type no proxy uses",
       plain,
       {},
       Hex("050100"),
       {{Hex("0500"), Answer::State::kNext, 2, by_name, {}},
        {Hex("0500000900000000"),
         Answer::State::kRefused,
         0,
         {},
         "SOCKS version 5 protocol error"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handshake handshake(c.proxy, "service.example", c.address, 443);
    EXPECT_EQ(handshake.Greeting().toHex(), c.greeting.toHex());
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.sent.toHex().toStdString());
      const Answer answer = handshake.Read(step.sent);
      EXPECT_EQ(answer.state, step.state);
      EXPECT_EQ(answer.length, step.length);
      EXPECT_EQ(answer.next.toHex(), step.next.toHex());
      EXPECT_EQ(answer.text.toStdString(), step.text.toStdString());
    }
  }
}

// A login the proxy refused earlier in the run is not offered; a proxy that then takes no
// other way says why. The refusal of a login is told apart from the others.
TEST(Socks5Connect, ALoginRefusedBeforeIsNotOffered) {
  const QNetworkProxy login(QNetworkProxy::Socks5Proxy, "127.0.0.1", 1080, "user", "secret");
  Handshake withheld(login, "service.example", {}, 443, false);
  EXPECT_EQ(withheld.Greeting().toHex(), "050100");
  const Answer answer = withheld.Read(Hex("05ff"));
  EXPECT_EQ(answer.state, Answer::State::kRefused);
  EXPECT_FALSE(answer.login_refused);
  EXPECT_EQ(answer.text.toStdString(),
            "Proxy authentication failed earlier in this run; the login is not tried again");
  Handshake offered(login, "service.example", {}, 443);
  ASSERT_EQ(offered.Read(Hex("0502")).state, Answer::State::kNext);
  EXPECT_TRUE(offered.Read(Hex("0101")).login_refused);
}

// Each refusal of the CONNECT request gives its own reason and the error Qt would give; none
// names the login.
TEST(Socks5Connect, EachRefusalOfTheRequestSaysItsOwnReason) {
  const QNetworkProxy login(QNetworkProxy::Socks5Proxy, "127.0.0.1", 1080, "user", "secret");
  struct Case {
    char code;
    QAbstractSocket::SocketError error;
    QString text;
  };
  const std::vector<Case> cases = {
      {1, QAbstractSocket::ProxyProtocolError, "General SOCKSv5 server failure"},
      {2, QAbstractSocket::SocketAccessError, "Connection not allowed by SOCKSv5 server"},
      {3, QAbstractSocket::NetworkError, "Network unreachable"},
      {4, QAbstractSocket::HostNotFoundError, "Host service.example not found"},
      {5, QAbstractSocket::ConnectionRefusedError, "Connection refused"},
      {6, QAbstractSocket::SocketTimeoutError, "TTL expired"},
      {7, QAbstractSocket::UnsupportedSocketOperationError, "SOCKSv5 command not supported"},
      {8, QAbstractSocket::UnsupportedSocketOperationError, "Address type not supported"},
      {9, QAbstractSocket::ProxyProtocolError, "Unknown SOCKSv5 proxy error code 0x09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    Handshake handshake(login, "service.example", {}, 443);
    ASSERT_EQ(handshake.Read(Hex("0502")).state, Answer::State::kNext);
    ASSERT_EQ(handshake.Read(Hex("0100")).state, Answer::State::kNext);
    QByteArray reply = Hex("05") + c.code + Hex("0001000000000000");
    const Answer answer = handshake.Read(reply + "more");
    EXPECT_EQ(answer.state, Answer::State::kRefused);
    EXPECT_EQ(answer.length, 10);
    EXPECT_EQ(answer.error, c.error);
    EXPECT_EQ(answer.text.toStdString(), c.text.toStdString());
    EXPECT_FALSE(answer.text.contains("secret") || answer.text.contains("user"));
  }
}
