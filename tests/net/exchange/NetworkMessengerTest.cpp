// The messenger on its own: the first of reply and time-out decides, the exchange stays on its
// own thread, and a thread that cannot start leaves nobody waiting.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QThread>
#include <QUrl>

#include "common/TimeScale.h"
#include "engine/workers/CompletionFlag.h"
#include "net/exchange/NetworkMessenger.h"
#include "tests/net/exchange/FakeService.h"

TEST(NetworkMessenger, TimerIntervalIsTruncatedToWholeMilliseconds) {
  const std::vector<std::pair<double, int>> cases = {
      {15.0, 15000}, {2.0009, 2000}, {0.5, 500}, {0.0, 0}, {-1.0, 0}};
  for (const auto& c : cases) EXPECT_EQ(NetworkMessenger::TimeoutMilliseconds(c.first), c.second) << c.first;
  EXPECT_EQ(NetworkMessenger().timeout_seconds_, 15.0);
}

TEST(NetworkMessenger, TheFirstOfReplyAndTimeOutDecides) {
  for (bool reply_first : {true, false}) {
    SCOPED_TRACE(reply_first ? "reply first" : "time-out first");
    NetworkMessenger messenger;
    CompletionFlag flag;
    messenger.completion_flag_ = &flag;
    const char* first = reply_first ? "GotResponse" : "TimedOut";
    const char* second = reply_first ? "TimedOut" : "GotResponse";
    ASSERT_TRUE(QMetaObject::invokeMethod(&messenger, first, Qt::DirectConnection));
    EXPECT_TRUE(flag.WaitFor(0));
    EXPECT_TRUE(messenger.done_);
    EXPECT_EQ(messenger.timed_out_, !reply_first);
    flag.Reset();
    ASSERT_TRUE(QMetaObject::invokeMethod(&messenger, second, Qt::DirectConnection));
    EXPECT_FALSE(flag.WaitFor(0));  // the sender is woken once
    EXPECT_EQ(messenger.timed_out_, !reply_first);
  }
}

// The whole exchange lives on its thread: the messenger, its manager and its reply are made
// and ended there, and the sender gets only plain values.
TEST(NetworkMessenger, AnExchangeIsMadeUsedAndEndedOnItsOwnThread) {
  const QUrl url(QString("http://127.0.0.1:%1/").arg(net_test::ClosedPort()));
  int posts = 0;
  QThread* made_on = nullptr;
  QThread* read_on = nullptr;
  ExchangeOutcome outcome;
  QThread* thread = nullptr;
  ExchangeWait wait;
  wait.timeout_seconds = testtime::Ms(10000) / 1000.0;
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(RunOnTemporaryThread(
      [&](NetworkMessenger& messenger) {
        thread = QThread::currentThread();
        made_on = messenger.manager_.thread();
        messenger.request_function_ = [&] {
          ++posts;
          return messenger.Post(QNetworkRequest(url), QByteArray("x"));
        };
      },
      [&](const NetworkMessenger& messenger) {
        read_on = QThread::currentThread();
        EXPECT_EQ(messenger.reply_->thread(), read_on);
        outcome = messenger.Outcome();
      },
      wait));
  EXPECT_LT(clock.elapsed(), testtime::Ms(5000));  // the refusal, not the time-out
  EXPECT_EQ(posts, 1);
  EXPECT_FALSE(wait.given_up);
  EXPECT_NE(thread, QThread::currentThread());
  EXPECT_EQ(made_on, thread);
  EXPECT_EQ(read_on, thread);
  EXPECT_FALSE(outcome.timed_out);
  EXPECT_TRUE(outcome.has_reply);
  EXPECT_EQ(outcome.error, QNetworkReply::ConnectionRefusedError);
  EXPECT_EQ(outcome.status, 0);
}

// Told at once: well before the wait's time-out, which stretches with the build as the bound
// does, so that the bound stays below it.
TEST(NetworkMessenger, AThreadThatCannotStartLeavesNobodyWaiting) {
  int prepared = 0;
  ExchangeWait wait;
  wait.timeout_seconds = testtime::Ms(10000) / 1000.0;
  wait.stack_size = 1;  // refused by the system: the thread never runs
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(RunOnTemporaryThread([&](NetworkMessenger&) { ++prepared; }, [](const NetworkMessenger&) {}, wait));
  EXPECT_LT(clock.elapsed(), testtime::Ms(5000));  // not the wait's time-out
  EXPECT_EQ(prepared, 0);
}
