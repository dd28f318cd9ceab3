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

void NetworkMessenger::GotResponse() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (done_) return;  // the time-out came first and decided
  done_ = true;
  completion_flag_->Set();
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
  completion_flag_->Set();
}

void NetworkMessenger::SslErrors(QNetworkReply* reply, const QList<QSslError>& errors) {
  QMessageLogger().debug() << "ssl errors: " << errors;
  // Never ignored: a peer that fails the certificate checks gets nothing of the request's
  // reply read, and the abort ends the exchange through GotResponse at once.
  reply->abort();
}

void MoveBackToThread::operator()() const {
  object->moveToThread(thread);
  if (returned) returned->Set();
}

namespace {

// The window keeps answering while the service takes its time: the caller's events run in a
// loop of their own that looks at the flag every few milliseconds; nothing on this thread
// touches the messenger meanwhile. When the program starts to quit during the wait, the
// exchange is cut short at once rather than holding an invisible process for its time-out.
void WaitRunningEvents(NetworkMessenger& messenger, CompletionFlag& ended) {
  if (ended.WaitFor(0)) return;
  QEventLoop loop;
  bool ended_seen = false;
  QTimer check;
  check.setInterval(kEventSliceMs);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (!ended.WaitFor(0)) return;
    ended_seen = true;
    loop.quit();
  });
  check.start();
  const int code = loop.exec();
  if (ended_seen) return;
  if (code == -1) {
    // The program was quitting already (the upload at exit): its events still run, and the
    // exchange's own, short, time-out ends the wait.
    while (!ended.WaitFor(0)) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, kEventSliceMs);
      ended.WaitFor(kEventSliceMs);
    }
    return;
  }
  QMetaObject::invokeMethod(&messenger, "TimedOut", Qt::QueuedConnection);
}

}  // namespace

bool RunOnTemporaryThread(NetworkMessenger& messenger, QThread& thread, bool keep_events_running) {
  CompletionFlag moved;     // the messenger lives on the thread: it may post
  CompletionFlag ended;     // the reply finished or the time-out passed
  CompletionFlag returned;  // the messenger is home again
  QThread* const home = messenger.thread();
  QObject::connect(
      &thread, &QThread::started, &thread,
      [&messenger, &moved, &ended] {
        moved.Wait();
        messenger.StartRequest(&ended);
      },
      Qt::DirectConnection);
  QObject::connect(&thread, &QThread::finished, &thread, MoveBackToThread{&messenger, home, &returned},
                   Qt::DirectConnection);
  // Started before the messenger moves: a thread that cannot start must not leave the
  // messenger stranded on it, nor the caller waiting for a flag that nobody will set. The
  // started thread waits for the move before it posts.
  thread.start(QThread::InheritPriority);
  if (!thread.isRunning()) return false;
  messenger.moveToThread(&thread);
  moved.Set();
  if (keep_events_running) WaitRunningEvents(messenger, ended);
  ended.Wait();
  thread.quit();
  thread.wait();
  // Already set; waiting on it orders everything the thread did to the messenger before
  // what the caller does next, in terms the race checkers understand too.
  returned.Wait();
  return true;
}
