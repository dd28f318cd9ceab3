/*
 * Runs the take-and-work loop of one pool thread once that thread's float mode and memory arena
 * are prepared. Work called directly skips both steps and leaves ended_ false.
 */
#include "engine/workers/MultithreadWorker.h"

#include <new>

#include "engine/audio/JobMemory.h"
#include "engine/workers/SubnormalFlush.h"

MultithreadWorker::MultithreadWorker(int thread_index, TakeNextFunction take_next,
                                     WorkFunction work)
    : thread_index_(thread_index), take_next_(std::move(take_next)), work_(std::move(work)) {}

void MultithreadWorker::run() {
  FlushSubnormalsOnThisThread();
  job_memory::ReadyWorkerArena();
  Work();
  // Stored last, so whoever reads true with acquire also sees what the loop wrote.
  ended_.store(true, std::memory_order_release);
}

void MultithreadWorker::Work() {
  int index = -1;
  while (take_next_(index)) {
    try {
      work_(index, thread_index_);
    } catch (const std::bad_alloc&) {
      emit OutOfMemory();
      break;
    }
  }
}
