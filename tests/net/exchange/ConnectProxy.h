#pragma once
// A web proxy of the test's own on 127.0.0.1, on a thread of its own so that it answers while
// the test's thread waits: it notes the request line of every connection and answers it with
// the given status line, then closes; or, endless, follows the status line with a header
// line that never ends, sent as fast as the peer takes it (for 30 s at most). It ends with
// the object.
#include <QByteArray>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "common/SavedEnvironment.h"
#include "tests/net/exchange/StandInThread.h"

namespace net_test {

// The proxy variables that Qt's proxy lookup reads (http_proxy, https_proxy, all_proxy,
// no_proxy), set as given and the others unset while the object lives; put back afterwards.
class ProxyVariables {
 public:
  explicit ProxyVariables(const std::map<QByteArray, QByteArray>& values);

 private:
  SavedEnvironment saved_;
};

class ConnectProxy {
 public:
  explicit ConnectProxy(QByteArray status_line, bool endless = false);
  ~ConnectProxy();

  quint16 port() const { return thread_.port(); }  // 0 when it could not listen
  std::vector<QByteArray> RequestLines() const;

 private:
  void Run(QTcpServer& server, const std::function<void()>& serve);

  const QByteArray status_line_;
  const bool endless_;
  mutable std::mutex mutex_;
  std::vector<QByteArray> request_lines_;
  StandInThread thread_;
};

}  // namespace net_test
