// The worker pool hands out every item once, reports progress by whole percents and reports
// std::bad_alloc, with threads or, when the system makes none, on the caller; the completion
// flag wakes its waiters.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/workers/CompletionFlag.h"
#include "engine/workers/RunMultithread.h"

namespace {

struct PoolResult {
  std::vector<int> computed;  // times each item was computed
  std::vector<int> reports;   // ProgressUpdate values, sorted
  int out_of_memory = 0;
};

constexpr int kEveryItem = -2;

PoolResult RunPool(int count, int threads, int throwing_item = -1) {
  PoolResult result;
  result.computed.assign(count, 0);
  std::vector<std::atomic<int>> computed(count);
  std::mutex mutex;
  RunMultithread pool(count, threads, [&](int item, int thread) {
    EXPECT_GE(thread, 0);
    EXPECT_LT(thread, threads);
    if (item == throwing_item || throwing_item == kEveryItem) throw std::bad_alloc();
    computed[item]++;
  });
  QObject::connect(
      &pool, &RunMultithread::ProgressUpdate, &pool,
      [&](int finished) {
        std::lock_guard<std::mutex> lock(mutex);
        result.reports.push_back(finished);
      },
      Qt::DirectConnection);
  QObject::connect(
      &pool, &RunMultithread::OutOfMemory, &pool,
      [&] {
        std::lock_guard<std::mutex> lock(mutex);
        result.out_of_memory++;
      },
      Qt::DirectConnection);
  pool.Run();
  for (int i = 0; i < count; ++i) result.computed[i] = computed[i];
  std::sort(result.reports.begin(), result.reports.end());
  return result;
}

std::vector<int> Range(int first, int last, int step) {
  std::vector<int> values;
  for (int v = first; v <= last; v += step) values.push_back(v);
  return values;
}

}  // namespace

TEST(RunMultithread, EveryItemOnceAndProgressByWholePercents) {
  struct Case {
    int count;
    int threads;
    std::vector<int> reports;
  };
  std::vector<int> thousand = Range(11, 991, 10);
  thousand.push_back(1000);
  const std::vector<Case> cases = {
      {1, 1, {1}},      {1, 4, {1}},         {8, 1, Range(2, 8, 1)}, {8, 3, Range(2, 8, 1)},
      {8, 8, Range(2, 8, 1)}, {2, 3, {2}}, {1000, 4, thousand}, {0, 2, {}},
  };
  for (const Case& c : cases) {
    const PoolResult r = RunPool(c.count, c.threads);
    EXPECT_EQ(r.computed, std::vector<int>(c.count, 1)) << c.count << " on " << c.threads;
    EXPECT_EQ(r.reports, c.reports) << c.count << " on " << c.threads;
    EXPECT_EQ(r.out_of_memory, 0);
  }
}

TEST(RunMultithread, BadAllocIsReportedAndOthersFinish) {
  const PoolResult r = RunPool(50, 4, 10);
  EXPECT_EQ(r.out_of_memory, 1);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(r.computed[i], i == 10 ? 0 : 1) << i;

  // A single worker stops at the failed item.
  const PoolResult single = RunPool(5, 1, 2);
  EXPECT_EQ(single.out_of_memory, 1);
  EXPECT_EQ(single.computed, (std::vector<int>{1, 1, 0, 0, 0}));

  // Every worker meeting it makes one report: the step's memory message is said once.
  const PoolResult every = RunPool(50, 4, kEveryItem);
  EXPECT_EQ(every.out_of_memory, 1);
}

// In a child process whose user may have no more threads than it has (a limit of one process
// binds every user but root, so root runs it as "nobody"): the calling thread does the work.
TEST(RunMultithread, ThreadsTheSystemRefusesLeaveTheWorkToTheCaller) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the race checker's runtime starts a thread of its own, which the limit refuses";
#endif
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 && (setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0))
      _exit(10);
    const rlimit one{1, 1};
    if (setrlimit(RLIMIT_NPROC, &one) != 0) _exit(11);
    try {
      std::thread([] {}).join();
      _exit(12);  // the limit made no difference
    } catch (const std::system_error&) {
    }
    const PoolResult r = RunPool(100, 4);
    if (r.out_of_memory != 0) _exit(13);
    if (r.computed != std::vector<int>(100, 1)) _exit(14);
    if (r.reports.empty() || r.reports.back() != 100) _exit(15);
    const PoolResult failing = RunPool(5, 3, 2);  // as one worker: it stops at the failed item
    if (failing.out_of_memory != 1 || failing.computed != std::vector<int>({1, 1, 0, 0, 0})) _exit(16);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // 13: it said it ran out of memory; 14: items were left undone; 15: no progress to the end.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(RunMultithread, ZeroThreadsComputesNothing) {
  const PoolResult r = RunPool(3, 0);
  EXPECT_EQ(r.computed, std::vector<int>(3, 0));
  EXPECT_TRUE(r.reports.empty());
}

TEST(CompletionFlag, SetWakesEveryWaiterAndStaysSet) {
  CompletionFlag flag;
  flag.Set();
  flag.Wait();  // returns at once
  flag.Reset();
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) waiters.emplace_back([&] {
      flag.Wait();
      woken++;
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(woken.load(), 0);
  flag.Set();
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 3);
}
