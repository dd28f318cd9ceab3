#pragma once
// A SOCKS5 proxy of the test's own on 127.0.0.1, on a thread of its own so that it answers
// while the test's thread waits. It takes the greeting and, when it has a login, asks for it;
// it notes every connection's request and then either refuses it with the given reply code
// or relays it to 127.0.0.1:target_port, whatever address it names, no more than 64 KiB held
// on either side. It ends with the object.
#include <QByteArray>
#include <functional>
#include <mutex>
#include <vector>

#include "tests/net/exchange/StandInThread.h"

namespace net_test {

class SocksProxy {
 public:
  // What one connection said, as far as it went.
  struct Seen {
    QByteArray methods;  // the methods the greeting offered
    QByteArray user;     // the login given, when one was asked for
    QByteArray password;
    int address_type = 0;  // of the CONNECT request: 1 (IPv4), 3 (a name), 4 (IPv6)
    QByteArray address;    // the name, or the address's bytes
    quint16 port = 0;
  };

  // user empty: no login asked for. reply 0 grants and relays; any other code refuses.
  explicit SocksProxy(quint16 target_port, QByteArray user = {}, QByteArray password = {},
                      char reply = 0);
  ~SocksProxy();

  quint16 port() const { return thread_.port(); }  // 0 when it could not listen
  std::vector<Seen> Requests() const;

 private:
  void Run(QTcpServer& server, const std::function<void()>& serve);

  const quint16 target_port_;
  const QByteArray user_;
  const QByteArray password_;
  const char reply_;
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
  StandInThread thread_;
};

}  // namespace net_test
