#include "tests/net/exchange/ConnectProxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace net_test {

namespace {

// A request's head is a few lines; a peer that sends more is cut off.
constexpr int kMaxHeadBytes = 16 * 1024;
// An endless answer goes in pieces of this size, for so long at most.
constexpr int kEndlessChunk = 64 * 1024;
constexpr int kEndlessMs = 30000;

}  // namespace

ProxyVariables::ProxyVariables(const std::map<QByteArray, QByteArray>& values) {
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy"}) {
    const auto value = values.find(name);
    saved_.Set(name, value != values.end() ? value->second : QByteArray());
  }
}

ConnectProxy::ConnectProxy(QByteArray status_line, bool endless)
    : status_line_(std::move(status_line)), endless_(endless) {
  thread_ = std::thread([this] { Run(); });
  std::unique_lock<std::mutex> lock(mutex_);
  started_.wait(lock, [this] { return running_; });
}

ConnectProxy::~ConnectProxy() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (loop_) QMetaObject::invokeMethod(loop_, "quit", Qt::QueuedConnection);
  }
  thread_.join();
}

std::vector<QByteArray> ConnectProxy::RequestLines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return request_lines_;
}

void ConnectProxy::Run() {
  QEventLoop loop;
  QTcpServer server;
  const bool listening = server.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
      socket->setParent(&server);
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        QByteArray head = socket->property("head").toByteArray() + socket->readAll();
        socket->setProperty("head", head);
        if (!head.contains("\r\n\r\n") && head.size() < kMaxHeadBytes) return;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          request_lines_.push_back(head.left(head.indexOf("\r\n")));
        }
        socket->disconnect();
        if (!endless_) {
          socket->write(status_line_ + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
          socket->disconnectFromHost();
          return;
        }
        socket->write(status_line_ + "\r\nX-A: ");
        const auto more = [socket] {
          if (socket->bytesToWrite() < kEndlessChunk) socket->write(QByteArray(kEndlessChunk, 'x'));
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        QTimer::singleShot(kEndlessMs, socket, [socket] { socket->abort(); });
        more();
      });
    }
  });
  {
    std::lock_guard<std::mutex> lock(mutex_);
    port_ = listening ? server.serverPort() : 0;
    loop_ = &loop;
    running_ = true;
  }
  started_.notify_all();
  if (listening) loop.exec();
  std::lock_guard<std::mutex> lock(mutex_);
  loop_ = nullptr;
}

}  // namespace net_test
