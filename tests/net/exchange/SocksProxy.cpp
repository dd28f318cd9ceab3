#include "tests/net/exchange/SocksProxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <memory>
#include <utility>

namespace net_test {

namespace {

constexpr qint64 kHeldBytes = 64 * 1024;

// One connection to the proxy, from its greeting to its end.
struct Link {
  enum class Stage { kGreeting, kLogin, kRequest, kConnecting, kRelaying, kEnded };
  Stage stage = Stage::kGreeting;
  QTcpSocket* client = nullptr;
  QTcpSocket* far = nullptr;  // to the target, once asked for
  QByteArray in;
  size_t seen = 0;  // its entry in the proxy's notes
};

// Moves what from holds to to, as fast as to takes it.
void Pump(QTcpSocket* from, QTcpSocket* to) {
  const qint64 room = kHeldBytes - to->bytesToWrite();
  if (room > 0 && from->bytesAvailable() > 0) to->write(from->read(room));
}

QByteArray Reply(char code) {
  return QByteArray::fromHex("05") + code + QByteArray::fromHex("0001000000000000");
}

}  // namespace

SocksProxy::SocksProxy(quint16 target_port, QByteArray user, QByteArray password, char reply)
    : target_port_(target_port),
      user_(std::move(user)),
      password_(std::move(password)),
      reply_(reply) {
  thread_.Start(
      [this](QTcpServer& server, const std::function<void()>& serve) { Run(server, serve); });
}

SocksProxy::~SocksProxy() { thread_.Stop(); }

std::vector<SocksProxy::Seen> SocksProxy::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

void SocksProxy::Run(QTcpServer& server, const std::function<void()>& serve) {
  std::vector<std::unique_ptr<Link>> links;
  const auto end = [](Link& link) {
    link.stage = Link::Stage::kEnded;
    link.client->disconnectFromHost();
    if (link.far) link.far->abort();
  };
  // Takes what the client sent so far; false while more is needed.
  const auto read = [this, end](Link& link) {
    QByteArray& in = link.in;
    if (link.stage == Link::Stage::kGreeting) {
      if (in.size() < 2 || in.size() < 2 + static_cast<unsigned char>(in[1])) return false;
      const QByteArray methods = in.mid(2, static_cast<unsigned char>(in[1]));
      in.remove(0, 2 + methods.size());
      {
        std::lock_guard<std::mutex> lock(mutex_);
        link.seen = seen_.size();
        seen_.push_back(Seen());
        seen_.back().methods = methods;
      }
      const char method = user_.isEmpty() ? 0 : 2;
      if (!methods.contains(method)) {
        link.client->write(QByteArray::fromHex("05ff"));
        end(link);
        return false;
      }
      link.client->write(QByteArray::fromHex("05") + method);
      link.stage = user_.isEmpty() ? Link::Stage::kRequest : Link::Stage::kLogin;
      return true;
    }
    if (link.stage == Link::Stage::kLogin) {
      if (in.size() < 2) return false;
      const int user_size = static_cast<unsigned char>(in[1]);
      if (in.size() < 3 + user_size) return false;
      const int password_size = static_cast<unsigned char>(in[2 + user_size]);
      if (in.size() < 3 + user_size + password_size) return false;
      const QByteArray user = in.mid(2, user_size);
      const QByteArray password = in.mid(3 + user_size, password_size);
      in.remove(0, 3 + user_size + password_size);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_[link.seen].user = user;
        seen_[link.seen].password = password;
      }
      if (user != user_ || password != password_) {
        link.client->write(QByteArray::fromHex("0101"));
        end(link);
        return false;
      }
      link.client->write(QByteArray::fromHex("0100"));
      link.stage = Link::Stage::kRequest;
      return true;
    }
    if (link.stage != Link::Stage::kRequest || in.size() < 5) return false;
    const int type = in[3];
    const int address_size = type == 1 ? 4 : type == 4 ? 16 : 1 + static_cast<unsigned char>(in[4]);
    if (in.size() < 4 + address_size + 2) return false;
    const QByteArray address = type == 3 ? in.mid(5, address_size - 1) : in.mid(4, address_size);
    const quint16 port = qFromBigEndian<quint16>(in.constData() + 4 + address_size);
    in.remove(0, 4 + address_size + 2);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_[link.seen].address_type = type;
      seen_[link.seen].address = address;
      seen_[link.seen].port = port;
    }
    if (reply_ != 0) {
      link.client->write(Reply(reply_));
      end(link);
      return false;
    }
    link.stage = Link::Stage::kConnecting;
    link.far->setReadBufferSize(kHeldBytes);
    link.far->connectToHost(QHostAddress::LocalHost, target_port_);
    return false;
  };
  OnEachConnection(server, [&](QTcpSocket* socket) {
    socket->setReadBufferSize(kHeldBytes);
    links.push_back(std::make_unique<Link>());
    Link& link = *links.back();
    link.client = socket;
    link.far = new QTcpSocket(&server);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [&link, read] {
      if (link.stage == Link::Stage::kRelaying) return Pump(link.client, link.far);
      if (link.stage == Link::Stage::kConnecting || link.stage == Link::Stage::kEnded) return;
      link.in += link.client->readAll();
      while (read(link)) {
      }
    });
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [&link] {
      if (link.stage == Link::Stage::kRelaying) Pump(link.far, link.client);
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [&link] {
      link.stage = Link::Stage::kEnded;
      link.far->abort();
    });
    QObject::connect(link.far, &QTcpSocket::connected, link.far, [&link] {
      link.stage = Link::Stage::kRelaying;
      link.client->write(Reply(0));
      if (!link.in.isEmpty()) link.far->write(link.in);
      link.in.clear();
      Pump(link.client, link.far);
    });
    QObject::connect(link.far, &QTcpSocket::readyRead, link.far, [&link] {
      if (link.stage == Link::Stage::kRelaying) Pump(link.far, link.client);
    });
    QObject::connect(link.far, &QTcpSocket::bytesWritten, link.far, [&link] {
      if (link.stage == Link::Stage::kRelaying) Pump(link.client, link.far);
    });
    QObject::connect(link.far, &QTcpSocket::disconnected, link.far, [&link] {
      if (link.far->bytesAvailable() == 0) link.client->disconnectFromHost();
    });
    QObject::connect(link.far, &QTcpSocket::errorOccurred, link.far, [&link] {
      if (link.stage == Link::Stage::kConnecting) {
        link.client->write(Reply(5));
        link.stage = Link::Stage::kEnded;
        link.client->disconnectFromHost();
      }
    });
  });
  serve();
  // The sockets go with the server: none of them reaches a link any more.
  for (const std::unique_ptr<Link>& link : links) {
    link->client->disconnect();
    link->far->disconnect();
  }
}

}  // namespace net_test
