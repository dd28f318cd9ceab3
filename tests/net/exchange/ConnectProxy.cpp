#include "tests/net/exchange/ConnectProxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace net_test {

namespace {

// A request's head is a few lines; a peer that sends more is cut off.
constexpr int kMaxHeadBytes = 16 * 1024;

}  // namespace

ProxyVariables::ProxyVariables(const std::map<QByteArray, QByteArray>& values) {
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy"}) {
    saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    const auto value = values.find(name);
    if (value != values.end()) {
      qputenv(name, value->second);
    } else {
      qunsetenv(name);
    }
  }
}

ProxyVariables::~ProxyVariables() {
  for (const auto& [name, value] : saved_) {
    if (value.isNull()) {
      qunsetenv(name.constData());
    } else {
      qputenv(name.constData(), value);
    }
  }
}

ConnectProxy::ConnectProxy(QByteArray status_line) : status_line_(std::move(status_line)) {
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
        socket->write(status_line_ + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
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
