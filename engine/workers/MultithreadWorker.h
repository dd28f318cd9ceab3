#pragma once
// One thread of a RunMultithread pool: takes item indices until none is left and runs the
// work function on each. std::bad_alloc from a work call ends this worker after emitting
// OutOfMemory on its own thread; any other exception is a programming error. The thread
// flushes subnormal floats to zero (SubnormalFlush.h). Work runs the same loop on the calling
// thread, for a pool whose threads the system refused.
#include <QThread>
#include <atomic>
#include <functional>

class MultithreadWorker : public QThread {
  Q_OBJECT
 public:
  using TakeNextFunction = std::function<bool(int& index)>;
  using WorkFunction = std::function<void(int item_index, int thread_index)>;

  MultithreadWorker(int thread_index, TakeNextFunction take_next, WorkFunction work);

  // True once run has returned. Read after QThread::wait, it also orders everything the
  // worker did before whatever its creator does next (deleting it) for race checkers, which
  // cannot see inside Qt's own join.
  bool Ended() const { return ended_.load(std::memory_order_acquire); }

  // Takes and works items until none is left or one ran out of memory, on this thread.
  void Work();

 signals:
  void OutOfMemory();

 protected:
  void run() override;

 private:
  int thread_index_;
  TakeNextFunction take_next_;
  WorkFunction work_;
  std::atomic<bool> ended_{false};
};
