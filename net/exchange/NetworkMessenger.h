#pragma once
// One HTTP exchange with the web service. ServerAPI::Send hands every request to a temporary
// thread (RunOnTemporaryThread), on which a messenger is made, posts, waits for the reply or
// its time-out, hands over what the sender needs as plain values (ExchangeOutcome) and is
// destroyed, with its access manager and its reply, before the thread ends. No network object
// ever changes thread: an access manager keeps helpers that are not its children (its bearer
// configuration manager, its connection cache) and per-thread state, which do not follow it
// when it is moved, so the whole of it is made, used and ended on one thread. The sender
// blocks until the exchange is over and reads only the plain outcome. The manager reaches the
// service through the exchange's relay, closed once the exchange is decided, so that nothing
// reads the service afterwards, whatever Qt's HTTP thread was doing.
#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QSslError>
#include <QString>
#include <functional>
#include <mutex>

#include "net/exchange/ExchangeRelay.h"

class QThread;
struct CompletionFlag;

// What the sender needs of a finished exchange, copied on the exchange's thread.
struct ExchangeOutcome {
  bool timed_out = false;
  bool cut_short = false;        // the program began to quit while the sender waited
  bool reply_too_large = false;  // the reply was cut off for its size
  bool too_many_headers = false; // the reply was refused for its headers' number or size
  bool has_reply = false;        // a reply object was made (a request was posted)
  QByteArray received;           // the reply's body, or what had arrived at the time-out
  int status = 0;                // the HTTP status, 0 without one
  QNetworkReply::NetworkError error = QNetworkReply::UnknownNetworkError;
  QString error_text;
};

class NetworkMessenger : public QObject {
  Q_OBJECT

 public:
  // Replies of the service are a few fields; anything longer is cut off and fails, so no
  // peer can fill the program's memory.
  static constexpr qint64 kMaxReplyBytes = 16 * 1024 * 1024;
  // The service's replies carry a handful of headers; a reply with more is no answer of its.
  static constexpr int kMaxReplyHeaders = 100;
  static constexpr qint64 kMaxReplyHeaderBytes = 16 * 1024;
  // What the relay passes on beyond the reply's own bytes at most: its status line and
  // headers, the chunks' sizes, TLS's handshake and records.
  static constexpr qint64 kReplyRoomBytes = 1024 * 1024;

  NetworkMessenger();
  ~NetworkMessenger() override;

  // On the temporary thread before it delivers any event: remembers the sender's flag,
  // clears the state, posts through request_function_ and arms the time-out.
  void StartRequest(CompletionFlag* completion_flag);
  // The request function the sender stores: posts body to request through manager_.
  QNetworkReply* Post(const QNetworkRequest& request, const QByteArray& body);

  // The time-out timer's interval: seconds x 1000, truncated to whole milliseconds.
  static int TimeoutMilliseconds(double seconds);

  // On the exchange's thread, once it is over: what the sender needs, as plain values.
  ExchangeOutcome Outcome() const;

  bool timed_out_ = false;
  bool cut_short_ = false;  // ended by the sender because the program quits, not by its time-out
  QByteArray received_before_timeout_;  // what had arrived when the time-out ended the transfer
  QNetworkReply* reply_ = nullptr;  // owned; also a child of manager_, which made it
  QNetworkAccessManager manager_;   // child of the messenger; made, used and ended on one thread
  ExchangeRelay relay_;             // the manager's way to the service, closed once the exchange is decided
  std::function<QNetworkReply*()> request_function_;
  std::mutex mutex_;  // guards done_ and timed_out_ and the one wake-up of the sender
  CompletionFlag* completion_flag_ = nullptr;  // the sender's, not owned
  double timeout_seconds_ = 15.0;
  bool done_ = false;
  qint64 max_reply_bytes_ = kMaxReplyBytes;
  bool reply_too_large_ = false;  // the reply was cut off for its size
  bool too_many_headers_ = false;  // the reply was cut off for its headers

 signals:
  // The first of reply and time-out has decided the exchange.
  void Decided();

 protected slots:
  void GotResponse();
  void TimedOut();
  // The program quits: the exchange ends at once, as at its time-out.
  void CutShort();
  void SslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

 private:
  // Cuts off a reply that announces or delivers more than max_reply_bytes_.
  void CheckReplySize(QNetworkReply* reply, qint64 received, qint64 total);
  // The relay passed on more than a reply may hold, and closed: the reply ends as too large.
  void PassedTooMuch();
  // Cuts off a reply whose headers are more, or longer, than any answer of the service's.
  void CheckReplyHeaders(QNetworkReply* reply);
};

// How a caller waits for one exchange, and how its wait ended.
struct ExchangeWait {
  // The messenger's time-out (s). The caller stops waiting shortly after it, whatever the
  // exchange's thread is doing: Qt may hold that thread for minutes (it merges a reply's
  // headers pair by pair before the reply says anything), so the time-out cannot always fire.
  double timeout_seconds = 0;
  // The caller's thread runs its events while it waits (a window stays responsive, so its
  // caller must expect other slots to run meanwhile); without, it blocks.
  bool keep_events_running = false;
  unsigned stack_size = 0;  // the exchange thread's, 0 for the system's

  bool quit_during_wait = false;  // the program began to quit during the wait
  bool given_up = false;          // the bound passed: read never ran, the thread ends alone
};

// How long the caller waits for an exchange cut short by a quit (ms).
constexpr int kQuitWaitMs = 500;

// Runs one exchange on a thread of its own and returns once read has run on it or the wait
// gave up. On the thread, a messenger is made with wait's time-out, given to prepare (which sets
// its request function), started, and, once decided, given to read, then destroyed there. prepare
// and read are never called once the caller has stopped waiting; a thread still running then
// is left to end alone (left_exchanges). False at once, without waiting, when the thread could
// not be started: then nothing was posted. When the program begins to quit during a wait that
// runs events, the exchange is cut short at once (its outcome says so), even while prepare
// still runs, and wait.quit_during_wait is set: the exchange may have ended just before, on
// its own.
bool RunOnTemporaryThread(const std::function<void(NetworkMessenger&)>& prepare,
                          const std::function<void(const NetworkMessenger&)>& read, ExchangeWait& wait);

// How long the waiting caller goes between two rounds of its own events (ms).
constexpr int kEventSliceMs = 10;

// Runs work on a thread of its own and returns once it is done. With keep_events_running the
// caller's events run meanwhile (a big request is read and sealed without stopping the
// window); false then when the program began to quit during that wait, so that the caller
// sends nothing. Without, work runs on the caller's thread and the result is true.
bool RunBesideEvents(const std::function<void()>& work, bool keep_events_running);
