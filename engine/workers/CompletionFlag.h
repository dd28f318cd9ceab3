#pragma once
// A manual-reset flag on which one thread waits until another has finished a step. Wait
// returns at once while the flag is set; its owner destroys it only when nobody waits.
#include <condition_variable>
#include <mutex>

struct CompletionFlag {
  CompletionFlag() = default;
  CompletionFlag(const CompletionFlag&) = delete;
  CompletionFlag& operator=(const CompletionFlag&) = delete;

  void Set();    // wakes every waiter
  void Reset();
  void Wait();   // blocks until set; leaves the flag set
  // Like Wait for at most ms milliseconds; true when the flag was set.
  bool WaitFor(int ms);

  bool set_ = false;
  std::condition_variable condition_;
  std::mutex mutex_;
};
