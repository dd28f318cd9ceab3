// The relay's CONNECT through a web proxy: the request it writes, and how much of the answer
// it reads.
#include <gtest/gtest.h>

#include "net/exchange/ProxyConnect.h"

using proxy_connect::Answer;

TEST(ProxyConnect, TheRequestNamesTheServiceAndTheLoginWhenThereIsOne) {
  EXPECT_EQ(
      proxy_connect::Request("service.example", 443, {}),
      QByteArray("CONNECT service.example:443 HTTP/1.1\r\nHost: service.example:443\r\n\r\n"));
  EXPECT_EQ(proxy_connect::Request("2001:db8::1", 8443, "Basic dXNlcjpwYXNzIHdvcmQ="),
            QByteArray("CONNECT [2001:db8::1]:8443 HTTP/1.1\r\nHost: [2001:db8::1]:8443\r\n"
                       "Proxy-Authorization: Basic dXNlcjpwYXNzIHdvcmQ=\r\n\r\n"));
}

// A 407's head is read alone; its connection is kept when the proxy keeps it and says where
// the body ends (its length or its chunks, however long: the page is read away apart), so
// that the next CONNECT can follow on it.
TEST(ProxyConnect, ALoginAskedForSaysItsChallengesAndWhetherTheConnectionIsKept) {
  struct Case {
    const char* name;
    QByteArray sent;
    bool keeps;
    bool chunked;
    qint64 body;  // kept, not chunked: the body's length
  };
  const QByteArray head =
      "HTTP/1.1 407 Login\r\nProxy-Authenticate: NTLM\r\nproxy-authenticate: Basic realm=x\r\n";
  const QByteArray page(100, 'p');
  const std::vector<Case> cases = {
      {"its body whole", head + "Content-Length: 100\r\n\r\n" + page + "HTTP", true, false, 100},
      {"its body on its way", head + "Content-Length: 100\r\n\r\n" + page.left(9), true, false, 100},
      {"a body beyond the head's bound", head + "Content-Length: 21504\r\n\r\n" + page, true, false, 21504},
      {"a body of no length", head + "\r\n" + page, false, false, 0},
      {"lengths that differ", head + "Content-Length: 100\r\nContent-Length: 90\r\n\r\n" + page, false, false, 0},
      {"a length that is no number", head + "Content-Length: 1e2\r\n\r\n" + page, false, false, 0},
      {"chunked beside a length", head + "Content-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n64\r\n",
       true, true, 0},
      {"chunked last", head + "Transfer-Encoding: gzip, Chunked\r\n\r\n", true, true, 0},
      {"a coding that ends with the connection", head + "Transfer-Encoding: chunked, gzip\r\n\r\n", false,
       false, 0},
      {"the proxy closes", head + "Connection: close\r\nContent-Length: 0\r\n\r\n", false, false, 0},
      {"close beside keep-alive",
       head + "Connection: close\r\nProxy-Connection: keep-alive\r\nContent-Length: 0\r\n\r\n", false, false, 0},
      {"HTTP/1.0", "HTTP/1.0 407 Login\r\nProxy-Authenticate: NTLM\r\nContent-Length: 0\r\n\r\n", false,
       false, 0},
      {"HTTP/1.0 kept", "HTTP/1.0 407 Login\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 0\r\n\r\n",
       true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = proxy_connect::Read(c.sent, "service.example");
    EXPECT_EQ(answer.state, Answer::State::kRefused);
    EXPECT_EQ(answer.length, c.sent.indexOf("\r\n\r\n") + 4) << "the head alone";
    EXPECT_EQ(answer.keeps_connection, c.keeps);
    EXPECT_EQ(answer.chunked, c.chunked);
    if (c.keeps && !c.chunked) {
      EXPECT_EQ(answer.body_length, c.body);
    }
    EXPECT_EQ(answer.error, QAbstractSocket::ProxyAuthenticationRequiredError);
    if (c.sent.startsWith("HTTP/1.1")) {
      EXPECT_EQ(answer.challenges, QList<QByteArray>({"NTLM", "Basic realm=x"}));
    }
  }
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
