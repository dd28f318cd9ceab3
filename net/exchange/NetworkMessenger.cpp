#include "net/exchange/NetworkMessenger.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <limits>

#include "engine/workers/CompletionFlag.h"

NetworkMessenger::NetworkMessenger() : manager_(this) {
  connect(&manager_, &QNetworkAccessManager::finished, this, &NetworkMessenger::GotResponse);
  connect(&manager_, &QNetworkAccessManager::sslErrors, this, &NetworkMessenger::SslErrors);
}

NetworkMessenger::~NetworkMessenger() {
  // A transfer still running after a time-out ends here.
  delete reply_;
  reply_ = nullptr;
}

int NetworkMessenger::TimeoutMilliseconds(double seconds) {
  const double ms = std::trunc(seconds * 1000.0);
  if (!(ms > 0)) return 0;
  if (ms >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return int(ms);
}

void NetworkMessenger::StartRequest(CompletionFlag* completion_flag) {
  // No lock: neither the reply nor the timer exists yet.
  completion_flag_ = completion_flag;
  done_ = false;
  timed_out_ = false;
  reply_too_large_ = false;
  delete reply_;
  reply_ = request_function_();
  QTimer::singleShot(TimeoutMilliseconds(timeout_seconds_), this, &NetworkMessenger::TimedOut);
}

QNetworkReply* NetworkMessenger::Post(const QNetworkRequest& request, const QByteArray& body) {
  QNetworkReply* reply = manager_.post(request, body);
  connect(reply, &QNetworkReply::downloadProgress, this,
          [this, reply](qint64 received, qint64 total) { CheckReplySize(reply, received, total); });
  return reply;
}

void NetworkMessenger::CheckReplySize(QNetworkReply* reply, qint64 received, qint64 total) {
  if (reply_too_large_) return;
  if (received <= max_reply_bytes_ && total <= max_reply_bytes_) return;
  reply_too_large_ = true;
  reply->abort();
}

ExchangeOutcome NetworkMessenger::Outcome() const {
  ExchangeOutcome outcome;
  outcome.timed_out = timed_out_;
  outcome.cut_short = cut_short_;
  outcome.reply_too_large = reply_too_large_;
  outcome.has_reply = reply_ != nullptr;
  // An aborted reply (TLS errors, oversized) is closed and holds nothing to read.
  if (timed_out_) {
    outcome.received = received_before_timeout_;
  } else if (reply_ && reply_->isOpen()) {
    outcome.received = reply_->readAll();
  }
  if (reply_) {
    outcome.status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    outcome.error = reply_->error();
    outcome.error_text = reply_->errorString();
  }
  return outcome;
}

void NetworkMessenger::GotResponse() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (done_) return;  // the time-out came first and decided
    done_ = true;
    if (completion_flag_) completion_flag_->Set();
  }
  emit Decided();
}

void NetworkMessenger::TimedOut() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (done_) return;
    timed_out_ = true;
    done_ = true;
  }
  // The transfer ends here, on the thread that runs it: a live transfer must never travel back
  // to the caller's thread with the messenger. What had arrived is kept for the log. The
  // abort's finished signal finds the exchange decided (outside the lock, which it takes).
  if (reply_) {
    if (reply_->isOpen()) received_before_timeout_ = reply_->readAll();
    reply_->abort();
  }
  if (completion_flag_) completion_flag_->Set();
  emit Decided();
}

void NetworkMessenger::CutShort() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (done_) return;
    cut_short_ = true;
  }
  TimedOut();
}

void NetworkMessenger::SslErrors(QNetworkReply* reply, const QList<QSslError>& errors) {
  QMessageLogger().debug() << "ssl errors: " << errors;
  // Never ignored: a peer that fails the certificate checks gets nothing of the request's
  // reply read, and the abort ends the exchange through GotResponse at once.
  reply->abort();
}

namespace {

// The messenger of a running exchange, for the sender's one cut-short: set and cleared on the
// exchange's thread, looked at by the sender, both under the lock, so the sender never posts
// to a messenger that is gone. A cut-short that comes before the messenger was made (while
// its request is prepared) is remembered: nothing is posted then.
struct LiveMessenger {
  std::mutex mutex;
  NetworkMessenger* messenger = nullptr;
  bool cut_short = false;

  void CutShort() {
    std::lock_guard<std::mutex> lock(mutex);
    cut_short = true;
    if (messenger) QMetaObject::invokeMethod(messenger, "CutShort", Qt::QueuedConnection);
  }
};

// The window keeps answering while work runs elsewhere: the caller's events run in a loop of
// their own that looks at the flag every few milliseconds. True when the program began to
// quit during the wait, which then ends at once; a program that was quitting already (the
// upload at exit) keeps running its events until the flag is set, and gets false.
bool QuitDuringWaitRunningEvents(CompletionFlag& flag) {
  if (flag.WaitFor(0)) return false;
  QEventLoop loop;
  bool set_seen = false;
  QTimer check;
  check.setInterval(kEventSliceMs);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (!flag.WaitFor(0)) return;
    set_seen = true;
    loop.quit();
  });
  check.start();
  const int code = loop.exec();
  if (set_seen) return false;
  if (code == -1) {
    while (!flag.WaitFor(0)) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, kEventSliceMs);
      flag.WaitFor(kEventSliceMs);
    }
    return false;
  }
  return true;
}

// While the service takes its time nothing on this thread touches the messenger. When the
// program starts to quit during the wait, the exchange is cut short at once rather than
// holding an invisible process for its time-out (the exit upload's own, short, time-out ends
// its wait instead); true then.
bool WaitRunningEvents(LiveMessenger& live, CompletionFlag& ended) {
  if (!QuitDuringWaitRunningEvents(ended)) return false;
  live.CutShort();
  return true;
}

// On the exchange's thread: the whole life of the messenger, from its making to its end.
void RunExchange(const std::function<void(NetworkMessenger&)>& prepare,
                 const std::function<void(const NetworkMessenger&)>& read, LiveMessenger& live,
                 CompletionFlag& ended) {
  NetworkMessenger messenger;
  prepare(messenger);
  QEventLoop loop;
  QObject::connect(&messenger, &NetworkMessenger::Decided, &loop, &QEventLoop::quit,
                   Qt::QueuedConnection);
  bool cut_before_start = false;
  {
    std::lock_guard<std::mutex> lock(live.mutex);
    cut_before_start = live.cut_short;
    if (!cut_before_start) live.messenger = &messenger;
  }
  if (cut_before_start) {
    messenger.cut_short_ = true;
    messenger.timed_out_ = true;
    messenger.done_ = true;
  } else {
    messenger.StartRequest(&ended);
    if (!ended.WaitFor(0)) loop.exec();
  }
  {
    std::lock_guard<std::mutex> lock(live.mutex);
    live.messenger = nullptr;
  }
  read(messenger);
}

}  // namespace

bool RunBesideEvents(const std::function<void()>& work, bool keep_events_running) {
  if (!keep_events_running) {
    work();
    return true;
  }
  CompletionFlag done;
  QThread thread;
  QObject::connect(
      &thread, &QThread::started, &thread,
      [&] {
        work();
        done.Set();
        QThread::currentThread()->quit();
      },
      Qt::DirectConnection);
  thread.start(QThread::InheritPriority);
  if (!thread.isRunning() && !thread.isFinished()) {
    work();
    return true;
  }
  // The work holds the caller's data, so it is waited for even after a quit; it only reads
  // and seals.
  const bool cut_short = QuitDuringWaitRunningEvents(done);
  done.Wait();
  thread.wait();
  return !cut_short;
}

bool RunOnTemporaryThread(QThread& thread, const std::function<void(NetworkMessenger&)>& prepare,
                          const std::function<void(const NetworkMessenger&)>& read,
                          bool keep_events_running, bool* quit_during_wait) {
  LiveMessenger live;
  CompletionFlag ended;     // the reply finished or the time-out passed
  CompletionFlag returned;  // read has run and the messenger is gone
  QObject::connect(
      &thread, &QThread::started, &thread,
      [&] {
        RunExchange(prepare, read, live, ended);
        ended.Set();
        returned.Set();
        QThread::currentThread()->quit();
      },
      Qt::DirectConnection);
  thread.start(QThread::InheritPriority);
  if (!thread.isRunning() && !thread.isFinished()) return false;
  // Until read has run too: it may hash and open a reply of megabytes.
  const bool quit = keep_events_running && WaitRunningEvents(live, returned);
  if (quit_during_wait) *quit_during_wait = quit;
  returned.Wait();
  thread.wait();
  return true;
}
