// Every thread the program computes on rounds subnormal floats to zero, and the scoped mode
// for other threads gives the previous mode back.
#include <gtest/gtest.h>

#include <QObject>
#include <QMetaObject>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include "engine/workers/EventLoopThread.h"
#include "engine/workers/RunMultithread.h"
#include "engine/workers/SubnormalFlush.h"

namespace {

// What the calling thread really does with subnormals: a product below the normal range
// (flush-to-zero) and a subnormal operand (denormals-are-zero). Read through volatile so the
// compiler cannot fold them.
bool ThisThreadFlushes() {
  volatile float small = 1e-30f;
  volatile float smaller = 1e-10f;
  const float product = small * smaller;
  const std::uint32_t bits = 1;  // the smallest subnormal
  float subnormal;
  std::memcpy(&subnormal, &bits, sizeof subnormal);
  volatile float operand = subnormal;
  volatile float large = 1e30f;
  const float scaled = operand * large;
  return product == 0.0f && scaled == 0.0f;
}

}  // namespace

TEST(SubnormalFlush, EveryComputingThreadFlushes) {
  // The worker pool: every worker, whichever items it takes.
  std::atomic<int> flushed{0};
  RunMultithread pool(16, 4, [&](int, int) { flushed += ThisThreadFlushes() ? 1 : 0; });
  pool.Run();
  EXPECT_EQ(flushed.load(), 16) << "pool items computed with subnormals flushed";

  // An event-loop thread (the processing thread, the decoding thread, the playback threads).
  // Its answers are made before it starts and read after its join: race checkers see neither
  // Qt's queue nor its semaphore order the two threads, but they see those two.
  bool event_thread_flushes = false;
  bool reported = false;
  EventLoopThread thread;
  QObject on_thread;
  on_thread.moveToThread(&thread);
  thread.start();
  QMetaObject::invokeMethod(
      &on_thread,
      [&] {
        event_thread_flushes = ThisThreadFlushes();
        reported = SubnormalsFlushedOnThisThread();
      },
      Qt::BlockingQueuedConnection);
  thread.Join();
  EXPECT_TRUE(event_thread_flushes);
  EXPECT_TRUE(reported);
}

TEST(SubnormalFlush, ScopeSetsTheModeAndGivesThePreviousOneBack) {
  // A thread of nobody's making starts with the default mode.
  bool before = true, inside = false, nested_end = false, after = true;
  std::thread plain([&] {
    before = ThisThreadFlushes();
    {
      const SubnormalsFlushedScope scope;
      {
        const SubnormalsFlushedScope nested;
      }
      nested_end = ThisThreadFlushes();  // the outer scope still holds
      inside = SubnormalsFlushedOnThisThread();
    }
    after = ThisThreadFlushes() || SubnormalsFlushedOnThisThread();
  });
  plain.join();
  EXPECT_FALSE(before);
  EXPECT_TRUE(inside);
  EXPECT_TRUE(nested_end);
  EXPECT_FALSE(after);
}
