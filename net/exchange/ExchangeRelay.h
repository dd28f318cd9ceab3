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
// service's own host and port, through the proxy that Qt's proxy lookup gives for the
// service's address. What the relay passes on to Qt is bounded: Qt keeps every byte of a
// status line or header it is given.
#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <memory>
#include <vector>

class QTcpSocket;
namespace proxy_connect {
struct Answer;
}

class ExchangeRelay : public QObject {
  Q_OBJECT

 public:
  // What the relay holds of the service's bytes that Qt has not taken yet; the service waits.
  static constexpr qint64 kMaxPendingBytes = 64 * 1024;
  // Connections that have not given the password yet: how many are kept at once, and how long
  // each may take to give it.
  static constexpr int kMaxUnknownLinks = 4;
  static constexpr int kPasswordWaitMs = 1000;

  explicit ExchangeRelay(QObject* parent = nullptr);
  ~ExchangeRelay() override;

  // Listens, on 127.0.0.1 or else on ::1, for connections to the service's host and port
  // (the scheme's own when the address names none); false when no port could be had. At most
  // max_passed_bytes of the service's are passed on.
  bool Listen(const QUrl& service, qint64 max_passed_bytes);
  // As Listen, through the first of proxies (a proxy look-up's answer) that the relay can
  // take. Qt's own look-up never proxies this machine; a test's service on it is reached
  // through the test's proxy so.
  bool ListenThrough(const QUrl& service, qint64 max_passed_bytes, const QList<QNetworkProxy>& proxies);
  // The proxy that Qt's manager uses to reach the service through the relay.
  QNetworkProxy Proxy() const;
  // The way the relay reaches the service: Qt's proxy lookup for its address (the
  // environment's https_proxy, no_proxy and the like; this machine is never proxied).
  const QNetworkProxy& ServiceProxy() const { return service_proxy_; }
  // Why the service could not be reached, for the log; empty when it was, or not yet tried.
  const QString& ServiceFailure() const { return service_failure_; }
  // Ends every relayed connection and stops listening; nothing is read afterwards.
  void Close();

 signals:
  // The service sent more than max_passed_bytes: the relay has closed both sides.
  void PassedTooMuch();

 private:
  struct Link;

  void Accept();
  void ReadClient(Link& link);
  void ReadService(Link& link);
  // Handles what the client sent before its connection was relayed; false when it is refused.
  bool Negotiate(Link& link);
  void ServiceConnected(Link& link);
  // The service is reached: the client's connection is relayed from now on.
  void Granted(Link& link);
  // What a web proxy says to the relay's CONNECT, once it has said it all.
  void ReadProxyAnswer(Link& link);
  // The proxy asked for a login: the next CONNECT carries it, on this connection if the
  // proxy keeps it (once its page is read away), else on a new one; false when there is no
  // answer to give, or the proxy refused the login earlier in the run.
  bool AnswerLogin(Link& link, const proxy_connect::Answer& answer);
  // Reads the 407's page away; at its end the login goes on the same connection.
  void ReadPage(Link& link);
  // The login goes on a new connection to the proxy.
  void Reconnect(Link& link);
  // Reaches the service through the SOCKS5 proxy: to its name, or to the address looked up.
  void ConnectThroughSocks(Link& link);
  // What the SOCKS5 proxy says, answer by answer.
  void ReadSocksAnswer(Link& link);
  void ServiceFailed(Link& link);
  void Refuse(Link& link, const QByteArray& answer);
  // Links that knew no password within their time end; ended links are let go.
  void PasswordWaitPassed(Link& link);
  void DropEndedLinks();

  QTcpServer server_;
  QString host_;
  quint16 port_ = 0;
  QString user_;
  QString password_;
  QNetworkProxy service_proxy_{QNetworkProxy::NoProxy};
  QString service_failure_;
  qint64 max_passed_bytes_ = 0;
  qint64 passed_bytes_ = 0;  // of the service's, over every link of this exchange
  std::vector<std::unique_ptr<Link>> links_;
};
