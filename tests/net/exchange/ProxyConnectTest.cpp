// The relay's CONNECT through a web proxy: the request it writes, and how much of the answer
// it reads.
#include <gtest/gtest.h>

#include "net/exchange/ProxyConnect.h"

using proxy_connect::Answer;

TEST(ProxyConnect, TheRequestNamesTheServiceAndTheLoginWhenThereIsOne) {
  const QNetworkProxy plain(QNetworkProxy::HttpProxy, "127.0.0.1", 3128);
  const QNetworkProxy login(QNetworkProxy::HttpProxy, "127.0.0.1", 3128, "user", "pass word");
  EXPECT_EQ(proxy_connect::Request("service.example", 443, plain),
            QByteArray("CONNECT service.example:443 HTTP/1.1\r\nHost: service.example:443\r\n\r\n"));
  EXPECT_EQ(proxy_connect::Request("2001:db8::1", 8443, login),
            QByteArray("CONNECT [2001:db8::1]:8443 HTTP/1.1\r\nHost: [2001:db8::1]:8443\r\n"
                       "Proxy-Authorization: Basic dXNlcjpwYXNzIHdvcmQ=\r\n\r\n"));
}

TEST(ProxyConnect, TheAnswerIsReadToItsEndAndNoFurther) {
  struct Case {
    const char* name;
    QByteArray sent;
    Answer::State state;
    int length;
    QAbstractSocket::SocketError error;
    QString text;
  };
  const QByteArray granted = "HTTP/1.0 200 Connection established\r\nProxy-agent: p\r\n\r\n";
  const auto refused = [](int code) { return "HTTP/1.1 " + QByteArray::number(code) + " No\r\n\r\n"; };
  const int refused_length = refused(404).size();
  const std::vector<Case> cases = {
      {"nothing yet", "", Answer::State::kIncomplete, 0, QAbstractSocket::UnknownSocketError, ""},
      {"a part", "HTTP/1.1 200 OK\r\n", Answer::State::kIncomplete, 0, QAbstractSocket::UnknownSocketError, ""},
      {"granted, the tunnel's bytes after it", granted + "\x16\x03", Answer::State::kGranted, int(granted.size()),
       QAbstractSocket::UnknownSocketError, ""},
      {"no host", refused(404), Answer::State::kRefused, refused_length, QAbstractSocket::HostNotFoundError,
       "Host service.example not found"},
      {"forbidden", refused(403), Answer::State::kRefused, refused_length, QAbstractSocket::SocketAccessError,
       "Proxy denied connection"},
      {"a login asked for", refused(407), Answer::State::kRefused, refused_length,
       QAbstractSocket::ProxyAuthenticationRequiredError, "Proxy requires authentication"},
      {"unavailable", refused(503), Answer::State::kRefused, refused_length, QAbstractSocket::ConnectionRefusedError,
       "Connection refused"},
      {"a bad gateway", refused(502), Answer::State::kRefused, refused_length, QAbstractSocket::ProxyProtocolError,
       "The proxy answered 502"},
      {"no HTTP", "SSH-2.0-x\r\n\r\n", Answer::State::kRefused, 13, QAbstractSocket::ProxyProtocolError,
       "Error communicating with HTTP proxy"},
      {"a header that does not end", "HTTP/1.1 200 OK\r\nX-A: " + QByteArray(proxy_connect::kMaxAnswerBytes, 'x'),
       Answer::State::kRefused, 0, QAbstractSocket::ProxyProtocolError,
       "The proxy's answer is longer than 16384 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = proxy_connect::Read(c.sent, "service.example");
    EXPECT_EQ(answer.state, c.state);
    EXPECT_EQ(answer.length, c.length);
    if (c.state != Answer::State::kRefused) continue;
    EXPECT_EQ(answer.error, c.error);
    EXPECT_EQ(answer.text.toStdString(), c.text.toStdString());
  }
}
