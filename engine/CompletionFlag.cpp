/*
 * Blocks waiters until the flag is set; it stays set, letting later waiters straight through,
 * until Reset.
 */
#include "engine/CompletionFlag.h"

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
