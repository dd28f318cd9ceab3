/*
 * Guards one boolean with a mutex and a condition variable; both waits test the boolean itself, so
 * a Set that comes before the wait is not lost.
 */
#include "engine/workers/CompletionFlag.h"

#include <chrono>

void CompletionFlag::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = true;
  condition_.notify_all();
}

void CompletionFlag::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

void CompletionFlag::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  condition_.wait(lock, [this] { return set_; });
}

bool CompletionFlag::WaitFor(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return condition_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return set_; });
}
