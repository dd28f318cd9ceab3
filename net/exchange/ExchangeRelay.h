#pragma once
// The exchange's own connection to the service. Qt's HTTP thread reads a reply's status line
// and headers one byte per system call and goes back to its events only once the socket is
// empty, so a peer that sends faster than that holds the thread reading for good: an abort
// posted to it is never seen. The exchange's access manager therefore reaches the service
// through this relay, a SOCKS5 proxy on 127.0.0.1 that lives on the exchange's thread: Qt
// reads what the relay has passed on from a buffer of its own (and goes back to its events
// between two reads of the relay), the relay passes on only what Qt has taken, and Close()
// ends both sides at once, so once an exchange is over nothing reads the service any more.
// Only the connection that knows this exchange's random password is relayed, and only to the
// service's own host and port.
#include <QByteArray>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <memory>
#include <vector>

class QTcpSocket;

class ExchangeRelay : public QObject {
  Q_OBJECT

 public:
  // What the relay holds of the service's bytes that Qt has not taken yet; the service waits.
  static constexpr qint64 kMaxPendingBytes = 64 * 1024;

  explicit ExchangeRelay(QObject* parent = nullptr);
  ~ExchangeRelay() override;

  // Listens for connections to host:port; false when no port could be had.
  bool Listen(const QString& host, quint16 port);
  // The proxy that Qt's manager uses to reach the service through the relay.
  QNetworkProxy Proxy() const;
  // Ends every relayed connection and stops listening; nothing is read afterwards.
  void Close();

 private:
  struct Link;

  void Accept();
  void ReadClient(Link& link);
  void ReadService(Link& link);
  // Handles what the client sent before its connection was relayed; false when it is refused.
  bool Negotiate(Link& link);
  void ServiceConnected(Link& link);
  void ServiceFailed(Link& link);
  void Refuse(Link& link, const QByteArray& answer);

  QTcpServer server_;
  QString host_;
  quint16 port_ = 0;
  QString user_;
  QString password_;
  std::vector<std::unique_ptr<Link>> links_;
};
