// The relay through the user's proxies: a web proxy's tunnel, the login kinds a proxy asks
// for, a refused login not given again, and SOCKS5 logins and name look-ups.
#include <gtest/gtest.h>

#include "tests/net/exchange/RelaySupport.h"

using namespace relay_test;

namespace {

// A relay through the proxy given, whose 401 is told as it stands and refused no login.
void ExpectA401RefusingNoLogin(const QByteArray& proxy) {
  ProxyVariables variables({{"https_proxy", proxy}});
  ExchangeRelay relay;
  ASSERT_TRUE(relay.Listen(QUrl("https://service.example/"), kUnbounded));
  QTcpSocket client;
  EXPECT_EQ(AskByName(client, relay, "service.example", 443).toHex(), kProxyFailed.toHex());
  EXPECT_EQ(relay.ServiceFailure().toStdString(), "The proxy answered 401");
  EXPECT_FALSE(refused_logins::Refused(relay.ServiceProxy()));
}

}  // namespace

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
    ASSERT_NO_FATAL_FAILURE(ExpectA401RefusingNoLogin("http://user:secret@" + at));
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
    ASSERT_NO_FATAL_FAILURE(ExpectA401RefusingNoLogin("http://CORP%5Cuser:secret@" + at));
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
