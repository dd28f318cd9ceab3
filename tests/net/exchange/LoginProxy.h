#pragma once
// A web proxy of the test's own that asks for a login before it grants a CONNECT, on a thread
// of its own. It answers a request without a login with its 407 and its challenges, checks
// every login it is given against its own password (each kind worked out here, apart from the
// program's code), and notes of every request its connection and the kind of login it carried.
// A request whose login is right gets the granted answer; a wrong one the 407 again, or the
// answer it refuses a login with when it has one of its own.
#include <QByteArray>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tests/net/exchange/StandInThread.h"

namespace net_test {

class LoginProxy {
 public:
  struct Asks {
    std::vector<QByteArray> challenges;  // its Proxy-Authenticate values (Digest's nonce its own)
    QByteArray user;                     // the login it knows, "DOMAIN\user" for NTLM
    QByteArray password;
    bool first_closes = false;  // the 407 to a request without a login ends the connection
    bool ntlm_closes = false;   // the 407 that holds NTLM's challenge ends it too
    int page_bytes = 20;        // the 407's body
    bool chunked_page = false;  // sent in chunks, else with its Content-Length
    // Sent, and the connection ended, for a wrong login in place of the 407 (a 401, say).
    QByteArray refused;
    // Sent, and the connection ended, for NTLM's first message (which holds no password) in
    // place of its challenge.
    QByteArray negotiate_refused;
    // The first so many right Digest logins get the 407 again, its challenges with a new nonce
    // and stale=true each time; the next right one is granted.
    int stale_answers = 0;
    QByteArray granted = "HTTP/1.1 200 Connection established\r\n\r\nhello";
  };

  explicit LoginProxy(Asks asks);
  ~LoginProxy();

  quint16 port() const { return thread_.port(); }  // 0 when it could not listen
  // "<connection>:<kind of login>" of every request, "1:" for the first without one; a
  // login found wrong is marked " wrong".
  std::vector<std::string> Seen() const;

 private:
  void Run(QTcpServer& server, const std::function<void()>& serve);
  QByteArray Answer(int connection, const QByteArray& head, bool& close);
  void Note(int connection, const QByteArray& kind, bool right);

  const Asks asks_;
  std::vector<QByteArray> challenges_;  // those of the next 407: the Digest nonce changes
  int said_stale_ = 0;                  // how many times
  QByteArray ntlm_challenge_;  // the server challenge of the NTLM challenge sent
  mutable std::mutex mutex_;
  std::vector<std::string> seen_;
  StandInThread thread_;
};

}  // namespace net_test
