#pragma once
// The thread one exchange (or one piece of work beside the window's events) runs on. Qt's own
// join goes through futexes that race checkers cannot see: the flag that run sets after the
// work, read once Qt says the thread has finished, orders everything the work did (the state
// it shared with its caller included) before whatever the owner does next, deleting the
// thread and the work with it.
#include <QThread>
#include <atomic>
#include <functional>
#include <utility>

class ExchangeThread : public QThread {
 public:
  explicit ExchangeThread(std::function<void()> work) : work_(std::move(work)) {}

  // True once the thread has finished; only then may it be deleted.
  bool HasEnded() const {
    if (!isFinished()) return false;
    return ended_.load(std::memory_order_acquire);
  }

 protected:
  void run() override {
    work_();
    ended_.store(true, std::memory_order_release);
  }

 private:
  std::function<void()> work_;
  std::atomic<bool> ended_{false};
};
