#pragma once
// One HTTP exchange with the web service. ServerAPI::Send makes a messenger on its own stack
// for every request, hands it to a temporary thread (RunOnTemporaryThread) and blocks until
// the messenger says the exchange is over: the reply finished, or the time-out passed first.
// While the exchange runs, the messenger, its access manager and its reply live on the
// temporary thread and only that thread touches them; before and after, only the sender does.
// The sender reads the members after the thread has ended, so they are plain public data.
#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QSslError>
#include <functional>
#include <mutex>

class QNetworkReply;
class QThread;
struct CompletionFlag;

class NetworkMessenger : public QObject {
  Q_OBJECT

 public:
  // Replies of the service are a few fields; anything longer is cut off and fails, so no
  // peer can fill the program's memory.
  static constexpr qint64 kMaxReplyBytes = 16 * 1024 * 1024;

  NetworkMessenger();
  ~NetworkMessenger() override;

  // On the temporary thread before it delivers any event: remembers the sender's flag,
  // clears the state, posts through request_function_ and arms the time-out.
  void StartRequest(CompletionFlag* completion_flag);
  // The request function the sender stores: posts body to request through manager_.
  QNetworkReply* Post(const QNetworkRequest& request, const QByteArray& body);

  // The time-out timer's interval: seconds x 1000, truncated to whole milliseconds.
  static int TimeoutMilliseconds(double seconds);

  bool timed_out_ = false;
  QByteArray received_before_timeout_;  // what had arrived when the time-out ended the transfer
  QNetworkReply* reply_ = nullptr;  // owned; also a child of manager_, which made it
  QNetworkAccessManager manager_;   // child of the messenger, so it follows it between threads
  std::function<QNetworkReply*()> request_function_;
  std::mutex mutex_;  // guards done_ and timed_out_ and the one wake-up of the sender
  CompletionFlag* completion_flag_ = nullptr;  // the sender's, not owned
  double timeout_seconds_ = 15.0;
  bool done_ = false;
  qint64 max_reply_bytes_ = kMaxReplyBytes;
  bool reply_too_large_ = false;  // the reply was cut off for its size

 protected slots:
  void GotResponse();
  void TimedOut();
  void SslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

 private:
  // Cuts off a reply that announces or delivers more than max_reply_bytes_.
  void CheckReplySize(QNetworkReply* reply, qint64 received, qint64 total);
};

// Run by a temporary thread's finished signal on that thread: hands object, with its
// children, back to the thread it came from, then sets returned when given.
struct MoveBackToThread {
  QObject* object;
  QThread* thread;
  CompletionFlag* returned = nullptr;
  void operator()() const;
};

// Runs the messenger's exchange on thread (not started yet) and returns once the exchange has
// ended and the thread has been joined, with the messenger back on the calling thread. False
// at once, without waiting, when the thread could not be started: then nothing was posted.
// With keep_events_running the caller's thread runs its events while it waits (a window stays
// responsive, so its caller must expect other slots to run meanwhile); without, it blocks.
bool RunOnTemporaryThread(NetworkMessenger& messenger, QThread& thread, bool keep_events_running = false);

// How long the waiting caller goes between two rounds of its own events (ms).
constexpr int kEventSliceMs = 10;
