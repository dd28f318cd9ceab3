#pragma once
// The worker pool of one parallel step: hands the item indices 0..count-1 out one at a time
// to thread_count MultithreadWorker threads and returns from Run when all have ended. Both
// signals are emitted on worker threads (on the calling thread when the system made none of
// them); connect to them directly. A pool runs once.
#include <QObject>
#include <functional>
#include <mutex>

class RunMultithread : public QObject {
  Q_OBJECT
 public:
  using WorkFunction = std::function<void(int item_index, int thread_index)>;

  RunMultithread(int count, int thread_count, WorkFunction work);

  // Performs the whole step; returns when every worker thread has ended.
  void Run();
  // Hands out the next item; false once every item has been handed out. Workers only.
  bool TakeNextIndex(int& index);

 signals:
  // Items handed out so far (counting the one just taken), whenever the handed-out share has
  // risen by at least one percentage point since the last report, and at the last item.
  void ProgressUpdate(int finished_count);
  // A work call threw std::bad_alloc (that worker then ends): emitted once per step, however
  // many workers meet it.
  void OutOfMemory();

 private:
  int count_;
  int thread_count_;
  WorkFunction work_;
  void RunOutOfMemory();
  int next_index_ = 0;
  bool out_of_memory_ = false;  // guarded by mutex_
  std::mutex mutex_;  // guards next_index_ and last_percent_, and serialises progress reports
  double last_percent_ = 0.0;
  double percent_step_ = 1.0;
};
