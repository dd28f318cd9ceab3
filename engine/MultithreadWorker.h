#pragma once
// One thread of a RunMultithread pool: takes item indices until none is left and runs the
// work function on each. std::bad_alloc from a work call ends this worker after emitting
// OutOfMemory on its own thread; any other exception is a programming error.
#include <QThread>
#include <functional>

class MultithreadWorker : public QThread {
  Q_OBJECT
 public:
  using TakeNextFunction = std::function<bool(int& index)>;
  using WorkFunction = std::function<void(int item_index, int thread_index)>;

  MultithreadWorker(int thread_index, TakeNextFunction take_next, WorkFunction work);

 signals:
  void OutOfMemory();

 protected:
  void run() override;

 private:
  int thread_index_;
  TakeNextFunction take_next_;
  WorkFunction work_;
};
