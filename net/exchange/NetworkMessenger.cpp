#include "net/exchange/NetworkMessenger.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QEventLoop>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>

#include "engine/workers/CompletionFlag.h"
#include "net/exchange/ExchangeThread.h"
#include "net/exchange/LeftExchanges.h"
#include "net/exchange/SendOnceBody.h"

NetworkMessenger::NetworkMessenger() : manager_(this), relay_(this) {
  connect(&manager_, &QNetworkAccessManager::finished, this, &NetworkMessenger::GotResponse);
  connect(&manager_, &QNetworkAccessManager::sslErrors, this, &NetworkMessenger::SslErrors);
  connect(&relay_, &ExchangeRelay::PassedTooMuch, this, &NetworkMessenger::PassedTooMuch);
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
  too_many_headers_ = false;
  delete reply_;
  reply_ = request_function_();
  // Precise: the caller's own bound follows it closely.
  QTimer::singleShot(TimeoutMilliseconds(timeout_seconds_), Qt::PreciseTimer, this, &NetworkMessenger::TimedOut);
}

QNetworkReply* NetworkMessenger::Post(const QNetworkRequest& request, const QByteArray& body) {
  const QUrl url = request.url();
  if (relay_.Listen(url, max_reply_bytes_ + kReplyRoomBytes)) {
    manager_.setProxy(relay_.Proxy());
  } else {
    QMessageLogger().warning() << "no relay for the exchange: it goes straight to the service";
  }
  auto* device = new SendOnceBody(body, this);
  QNetworkReply* reply = manager_.post(request, device);
  device->setParent(reply);
  connect(reply, &QNetworkReply::downloadProgress, this,
          [this, reply](qint64 received, qint64 total) { CheckReplySize(reply, received, total); });
  connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { CheckReplyHeaders(reply); });
  return reply;
}

void NetworkMessenger::CheckReplyHeaders(QNetworkReply* reply) {
  if (too_many_headers_) return;
  // One pass over the list: a look-up by name walks it each time.
  const QList<QNetworkReply::RawHeaderPair>& headers = reply->rawHeaderPairs();
  qint64 bytes = 0;
  for (const QNetworkReply::RawHeaderPair& header : headers) bytes += header.first.size() + header.second.size();
  if (headers.size() <= kMaxReplyHeaders && bytes <= kMaxReplyHeaderBytes) return;
  too_many_headers_ = true;
  reply->abort();
}

void NetworkMessenger::CheckReplySize(QNetworkReply* reply, qint64 received, qint64 total) {
  if (reply_too_large_) return;
  if (received <= max_reply_bytes_ && total <= max_reply_bytes_) return;
  reply_too_large_ = true;
  reply->abort();
}

void NetworkMessenger::PassedTooMuch() {
  if (reply_too_large_ || !reply_) return;
  reply_too_large_ = true;
  reply_->abort();
}

ExchangeOutcome NetworkMessenger::Outcome() const {
  ExchangeOutcome outcome;
  outcome.timed_out = timed_out_;
  outcome.cut_short = cut_short_;
  outcome.reply_too_large = reply_too_large_;
  outcome.too_many_headers = too_many_headers_;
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
    // The one send refused to rewind its body (SendOnceBody).
    if (outcome.error == QNetworkReply::ContentReSendError) {
      outcome.error_text = QStringLiteral("the connection closed without an answer");
    }
    // The relay's reason, when it could not reach the service: Qt only has the relay's answer.
    if (!relay_.ServiceFailure().isEmpty()) outcome.error_text = relay_.ServiceFailure();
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
  relay_.Close();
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
  // Qt's HTTP thread may not see the abort while it reads: the relay's end stops it reading.
  relay_.Close();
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

enum class WaitEnd { kSet, kQuit, kBoundPassed };

// The window keeps answering while work runs elsewhere: the caller's events run in a loop of
// their own that looks at the flag every few milliseconds. kQuit when the program began to
// quit during the wait, which then ends at once; a program that was quitting already (the
// upload at exit) keeps running its events until the flag is set or the deadline passes.
WaitEnd WaitRunningEvents(CompletionFlag& flag, QDeadlineTimer deadline) {
  if (flag.WaitFor(0)) return WaitEnd::kSet;
  QEventLoop loop;
  bool set_seen = false;
  bool bound_passed = false;
  QTimer check;
  check.setInterval(kEventSliceMs);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (flag.WaitFor(0)) {
      set_seen = true;
    } else if (deadline.hasExpired()) {
      bound_passed = true;
    } else {
      return;
    }
    loop.quit();
  });
  check.start();
  const int code = loop.exec();
  if (set_seen) return WaitEnd::kSet;
  if (bound_passed) return WaitEnd::kBoundPassed;
  if (code == -1) {
    while (!flag.WaitFor(0)) {
      if (deadline.hasExpired()) return WaitEnd::kBoundPassed;
      QCoreApplication::processEvents(QEventLoop::AllEvents, kEventSliceMs);
      flag.WaitFor(kEventSliceMs);
    }
    return WaitEnd::kSet;
  }
  return WaitEnd::kQuit;
}

// What the caller and the exchange's thread share. The thread may outlive the caller's wait,
// so this lives on the heap, held by both; the caller's prepare and read (and what they
// reach) are called only while the caller still waits.
struct SharedExchange {
  LiveMessenger live;
  CompletionFlag read_done;  // read has run, or will never run
  std::mutex mutex;
  std::condition_variable left_caller_code;
  bool in_caller_code = false;
  bool read_ran = false;
  bool given_up = false;

  // Runs code of the caller's unless the caller has stopped waiting; false then.
  bool RunCallerCode(const std::function<void()>& code) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (given_up) return false;
      in_caller_code = true;
    }
    code();
    {
      std::lock_guard<std::mutex> lock(mutex);
      in_caller_code = false;
    }
    left_caller_code.notify_all();
    return true;
  }

  // The caller stops waiting, once no code of its runs (read, which only decodes, is let
  // finish); false when read had run by then after all.
  bool GiveUp() {
    std::unique_lock<std::mutex> lock(mutex);
    left_caller_code.wait(lock, [this] { return !in_caller_code; });
    if (read_ran) return false;
    given_up = true;
    return true;
  }
};

// On the exchange's thread: the whole life of the messenger, from its making to its end.
void RunExchange(double timeout_seconds, const std::function<void(NetworkMessenger&)>& prepare,
                 const std::function<void(const NetworkMessenger&)>& read, SharedExchange& shared) {
  LiveMessenger& live = shared.live;
  CompletionFlag ended;  // the reply finished or the time-out passed
  NetworkMessenger messenger;
  messenger.timeout_seconds_ = timeout_seconds;
  QEventLoop loop;
  QObject::connect(&messenger, &NetworkMessenger::Decided, &loop, &QEventLoop::quit,
                   Qt::QueuedConnection);
  bool cut_before_start = true;
  // The request function may reach the caller's data too: it runs within the same call.
  shared.RunCallerCode([&] {
    prepare(messenger);
    {
      std::lock_guard<std::mutex> lock(live.mutex);
      cut_before_start = live.cut_short;
      if (!cut_before_start) live.messenger = &messenger;
    }
    if (!cut_before_start) messenger.StartRequest(&ended);
  });
  if (cut_before_start) {
    messenger.cut_short_ = true;
    messenger.timed_out_ = true;
    messenger.done_ = true;
  } else if (!ended.WaitFor(0)) {
    loop.exec();
  }
  {
    std::lock_guard<std::mutex> lock(live.mutex);
    live.messenger = nullptr;
  }
  shared.RunCallerCode([&] {
    read(messenger);
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.read_ran = true;
  });
  shared.read_done.Set();
  // The messenger ends here, after the caller has what it needs: its access manager may
  // wait seconds for Qt's HTTP thread.
}

// How long after its time-out the caller still waits for the messenger's own end (ms).
constexpr qint64 kTimeoutGraceMs = 250;
// How long the caller waits for the thread to end after read, before leaving it (ms).
constexpr int kJoinWaitMs = 100;

}  // namespace

bool RunBesideEvents(const std::function<void()>& work, bool keep_events_running) {
  if (!keep_events_running) {
    work();
    return true;
  }
  CompletionFlag done;
  ExchangeThread thread([&] {
    work();
    done.Set();
  });
  thread.start(QThread::InheritPriority);
  if (!thread.isRunning() && !thread.isFinished()) {
    work();
    return true;
  }
  // The work holds the caller's data, so it is waited for even after a quit; it only reads
  // and seals.
  const bool cut_short = WaitRunningEvents(done, QDeadlineTimer(QDeadlineTimer::Forever)) == WaitEnd::kQuit;
  done.Wait();
  thread.wait();
  // Not for its answer: its acquire orders the thread's last steps before the thread object
  // goes out of scope, which race checkers cannot see through Qt's own join.
  const bool ended = thread.HasEnded();
  Q_UNUSED(ended);
  return !cut_short;
}

bool RunOnTemporaryThread(const std::function<void(NetworkMessenger&)>& prepare,
                          const std::function<void(const NetworkMessenger&)>& read, ExchangeWait& wait) {
  wait.quit_during_wait = false;
  wait.given_up = false;
  const double timeout_seconds = wait.timeout_seconds;
  const QDeadlineTimer deadline(NetworkMessenger::TimeoutMilliseconds(timeout_seconds) + kTimeoutGraceMs,
                                Qt::PreciseTimer);
  auto shared = std::make_shared<SharedExchange>();
  // The thread holds the shared state until it is deleted, after its end (left_exchanges).
  auto* thread = new ExchangeThread([shared, timeout_seconds, &prepare, &read] {
    RunExchange(timeout_seconds, prepare, read, *shared);
  });
  if (wait.stack_size > 0) thread->setStackSize(wait.stack_size);
  thread->start(QThread::InheritPriority);
  if (!thread->isRunning() && !thread->isFinished()) {
    delete thread;
    return false;
  }
  // Until read has run too: it may hash and open a reply of megabytes. While the service
  // takes its time nothing on this thread touches the messenger. When the program starts to
  // quit during the wait, the exchange is cut short at once rather than holding an invisible
  // process for its time-out (the exit upload's own, short, bound ends its wait instead).
  bool read_done = false;
  if (wait.keep_events_running) {
    const WaitEnd end = WaitRunningEvents(shared->read_done, deadline);
    read_done = end == WaitEnd::kSet;
    if (end == WaitEnd::kQuit) {
      wait.quit_during_wait = true;
      shared->live.CutShort();
      read_done = shared->read_done.WaitFor(kQuitWaitMs);
    }
  } else {
    read_done = shared->read_done.WaitFor(int(std::max<qint64>(0, deadline.remainingTime())));
  }
  if (!read_done) wait.given_up = shared->GiveUp();
  // Deleted at once when it has ended by then.
  thread->wait(QDeadlineTimer(kJoinWaitMs));
  left_exchanges::Leave(thread);
  return true;
}
