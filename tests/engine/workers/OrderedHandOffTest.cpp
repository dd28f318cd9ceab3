// Calls handed to another thread's object run there, in the order handed over and in their
// place among the sender's other queued events; those still waiting when it goes are dropped.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/TimeScale.h"
#include "engine/workers/CompletionFlag.h"
#include "engine/workers/EventLoopThread.h"
#include "engine/workers/OrderedHandOff.h"
#include "engine/workers/ThreadStart.h"

namespace {

std::mutex seen_mutex;
std::vector<std::string> seen;

void See(const std::string& what) {
  std::lock_guard<std::mutex> lock(seen_mutex);
  seen.push_back(what);
}

std::vector<std::string> TakeSeen() {
  std::vector<std::string> taken;
  std::lock_guard<std::mutex> lock(seen_mutex);
  taken.swap(seen);
  return taken;
}

}  // namespace

TEST(OrderedHandOff, EachSendersCallsRunOnTheReceiversThreadInTheirOrderAmongItsOtherEvents) {
  OrderedHandOff hand_off;
  QObject other_receiver;
  TakeSeen();
  constexpr int kCalls = 200;
  QThread* const receiver_thread = QThread::currentThread();
  const auto send = [&](const std::string& name) {
    for (int i = 0; i < kCalls; ++i) {
      // What a call carries is made on the sender's thread and read on the receiver's.
      auto carried = std::make_shared<std::string>(name + " " + std::to_string(i));
      hand_off.Post([carried, receiver_thread] {
        See(QThread::currentThread() == receiver_thread ? *carried : "on another thread");
      });
      if (i % 50 == 0) {
        QMetaObject::invokeMethod(&other_receiver, [name, i] { See(name + " event " + std::to_string(i)); },
                                  Qt::QueuedConnection);
      }
    }
  };
  std::thread first(send, "first");
  std::thread second(send, "second");
  first.join();
  second.join();
  QCoreApplication::processEvents();

  const std::vector<std::string> got = TakeSeen();
  ASSERT_EQ(got.size(), size_t(2 * (kCalls + kCalls / 50)));
  for (const char* sender : {"first", "second"}) {
    const std::string name = sender;
    std::vector<std::string> own;
    for (const std::string& what : got)
      if (what.rfind(name + " ", 0) == 0) own.push_back(what);
    std::vector<std::string> sent;
    for (int i = 0; i < kCalls; ++i) {
      sent.push_back(name + " " + std::to_string(i));
      if (i % 50 == 0) sent.push_back(name + " event " + std::to_string(i));
    }
    EXPECT_EQ(own, sent) << name;
  }
}

// Under ThreadSanitizer: a sender that works on long after handing a call over has pushed
// the hand-off out of the checker's history, so only a hand-off it sees by itself (not a
// suppression that names the sender's stack) keeps the call's reads from reading as a race.
// The receiving thread runs Qt's own event dispatcher, whose wake-up the checker cannot see.
TEST(OrderedHandOff, ASenderThatWorksOnLongAfterTheCallLeavesNoRaceToReport) {
  // Relaxed: it orders nothing for the checker, as Qt's own locks order nothing for it.
  std::atomic<bool> worked{false};
  OrderedHandOff hand_off;
  // Queued before the receiver starts, which orders it for the checker: the receiver waits
  // until the sender's work is done, so that the call runs after it.
  QMetaObject::invokeMethod(
      &hand_off, [&worked] { while (!worked.load(std::memory_order_relaxed)) std::this_thread::yield(); },
      Qt::QueuedConnection);
  EventLoopThread receiver;
  hand_off.moveToThread(&receiver);
  qputenv("QT_NO_THREADED_GLIB", "1");
  const bool started = StartThread(receiver);
  qunsetenv("QT_NO_THREADED_GLIB");
  ASSERT_TRUE(started);
  CompletionFlag ran;
  std::string got;
  auto carried = std::make_shared<std::string>("carried");
  hand_off.Post([carried, &got, &ran] {
    got = *carried;
    ran.Set();
  });
  carried.reset();
  std::vector<long> work(1 << 23);
  for (size_t i = 0; i < work.size(); ++i) work[i] = long(i);
  for (size_t i = 1; i < work.size(); ++i) work[i] += work[i - 1];
  worked.store(work.back() > 0, std::memory_order_relaxed);
  EXPECT_TRUE(ran.WaitFor(testtime::Ms(60000)));
  EXPECT_EQ(got, "carried");
  receiver.Join();
}

TEST(OrderedHandOff, CallsStillWaitingWhenItGoesAreDroppedWithWhatTheyHold) {
  auto job = std::make_shared<int>(7);
  const std::weak_ptr<int> watched = job;
  bool ran = false;
  {
    OrderedHandOff hand_off;
    hand_off.Post([job, &ran] { ran = *job == 7; });
    job.reset();
    EXPECT_FALSE(watched.expired());
  }
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(watched.expired());
}
