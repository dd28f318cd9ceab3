#include "engine/workers/RunMultithread.h"

#include <memory>
#include <vector>

#include "engine/workers/MultithreadWorker.h"
#include "engine/workers/ThreadStart.h"

RunMultithread::RunMultithread(int count, int thread_count, WorkFunction work)
    : count_(count), thread_count_(thread_count), work_(std::move(work)) {}

void RunMultithread::Run() {
  std::vector<MultithreadWorker*> workers;
  workers.reserve(thread_count_ > 0 ? thread_count_ : 0);
  auto make_worker = [this](int thread_index) {
    auto* worker = new MultithreadWorker(
        thread_index, [this](int& index) { return TakeNextIndex(index); }, work_);
    connect(worker, &MultithreadWorker::OutOfMemory, this, &RunMultithread::RunOutOfMemory,
            Qt::DirectConnection);
    return worker;
  };
  for (int i = 0; i < thread_count_; ++i) {
    MultithreadWorker* worker = make_worker(i);
    // A thread the system refuses (a limit on threads, no room for its stack) leaves its
    // share to the others.
    if (StartThread(*worker)) {
      workers.push_back(worker);
    } else {
      delete worker;
    }
  }
  // It refused them all: the calling thread works the items itself, as thread 0.
  if (workers.empty() && thread_count_ > 0) {
    std::unique_ptr<MultithreadWorker> here(make_worker(0));
    here->Work();
  }
  for (MultithreadWorker* worker : workers) {
    worker->wait();
    // Qt's join is invisible to race checkers; this acquire shows them the worker is done.
    const bool ended = worker->Ended();
    Q_UNUSED(ended);
    delete worker;
  }
}

void RunMultithread::RunOutOfMemory() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (out_of_memory_) return;
    out_of_memory_ = true;
  }
  emit OutOfMemory();
}

bool RunMultithread::TakeNextIndex(int& index) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (next_index_ >= count_) return false;
  index = next_index_++;
  const double percent = index * 100.0 / count_;
  if (percent >= last_percent_ + percent_step_ || index == count_ - 1) {
    last_percent_ = percent;
    // Reported under the lock: directly connected listeners are never called from two
    // workers at once, and the counts they see only grow.
    emit ProgressUpdate(index + 1);
  }
  return true;
}
