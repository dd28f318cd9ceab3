#include "tests/net/exchange/StandInThread.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <utility>

namespace net_test {

void StandInThread::Start(Body body) {
  thread_ = std::thread([this, body = std::move(body)] {
    QEventLoop loop;
    QTcpServer server;
    const bool listening = server.listen(QHostAddress::LocalHost, 0);
    const auto announce = [this](quint16 port, QEventLoop* loop) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        port_ = port;
        loop_ = loop;
        running_ = true;
      }
      started_.notify_all();
    };
    bool served = false;
    body(server, [&] {
      served = true;
      announce(listening ? server.serverPort() : 0, &loop);
      if (listening) loop.exec();
      std::lock_guard<std::mutex> lock(mutex_);
      loop_ = nullptr;
    });
    // A body that never served must not leave Start waiting.
    if (!served) announce(0, nullptr);
  });
  std::unique_lock<std::mutex> lock(mutex_);
  started_.wait(lock, [this] { return running_; });
}

void StandInThread::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (loop_) QMetaObject::invokeMethod(loop_, "quit", Qt::QueuedConnection);
  }
  thread_.join();
}

void OnEachConnection(QTcpServer& server, std::function<void(QTcpSocket*)> take) {
  QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, take = std::move(take)] {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
      socket->setParent(&server);
      take(socket);
    }
  });
}

}  // namespace net_test
