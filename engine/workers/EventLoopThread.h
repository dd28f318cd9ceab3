#pragma once
// A thread that runs an event loop until Join. Qt's own join goes through futexes race
// checkers cannot see; the flag that run sets last and Join reads after the wait orders
// everything the thread did before whatever its owner does next (destroying it). The thread
// flushes subnormal floats to zero (SubnormalFlush.h): the threads made this way compute.
#include <QThread>
#include <atomic>

#include "engine/workers/SubnormalFlush.h"

class EventLoopThread : public QThread {
 public:
  // Ends the event loop and waits for the thread; a thread never started returns at once.
  void Join() {
    quit();
    wait();
    const bool ended = ended_.load(std::memory_order_acquire);
    Q_UNUSED(ended);
  }

 protected:
  void run() override {
    FlushSubnormalsOnThisThread();
    QThread::run();
    ended_.store(true, std::memory_order_release);
  }

 private:
  std::atomic<bool> ended_{false};
};
