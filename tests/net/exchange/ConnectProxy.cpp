#include "tests/net/exchange/ConnectProxy.h"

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
  thread_.Start(
      [this](QTcpServer& server, const std::function<void()>& serve) { Run(server, serve); });
}

ConnectProxy::~ConnectProxy() { thread_.Stop(); }

std::vector<QByteArray> ConnectProxy::RequestLines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return request_lines_;
}

void ConnectProxy::Run(QTcpServer& server, const std::function<void()>& serve) {
  OnEachConnection(server, [this](QTcpSocket* socket) {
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
  });
  serve();
}

}  // namespace net_test
