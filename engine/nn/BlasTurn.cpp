#include "engine/nn/BlasTurn.h"

#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "engine/audio/JobMemory.h"
#include "engine/audio/MemoryLimits.h"
#include "engine/nn/BlasLibrary.h"

namespace {

// What must stay free beside the buffers for everything else a transcription maps
// (spectrograms, tensors, threads' stacks and arenas), at least: more while the job under
// way has not taken what it was estimated to need.
constexpr double kRoomLeft = 256.0 * (1 << 20);
constexpr double kFirstMargin = 32.0 * (1 << 20);

std::once_flag pool_filled;
bool unlimited = false;
std::mutex mutex;
std::condition_variable freed;
int buffers = 0;
int taken = 0;

// Writable, as the buffers are, so that it counts against a data-segment limit as well as
// the address space; reserved nothing and touched nothing, it costs no memory.
bool HasRoomFor(std::size_t bytes) {
  void* probe = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return false;
  munmap(probe, bytes);
  return true;
}

// Grows the pool while a buffer and the room left still fit, one buffer a thread at most.
// The first buffer needs only a margin beside it (for what other threads map meanwhile: a
// mapping of the library's that fails is retried for ever): without one no product can run,
// and the job's estimate counted it. A control group's limit fails no mapping, only the pages
// used later: counted by hand.
void FillPool() {
  const memory_limits::Left left = memory_limits::Now();
  const auto& pool = blas_library::Pool();
  if (!left.Limited() || pool.memory_alloc == nullptr) {
    unlimited = true;
    return;
  }
  const int most = int(std::max(1u, std::thread::hardware_concurrency()));
  const double room = std::max(kRoomLeft, job_memory::RoomStillNeeded());
  std::vector<void*> held;
  while (int(held.size()) < most) {
    const double beside = held.empty() ? kFirstMargin : room;
    if (!HasRoomFor(job_memory::kMatrixBufferBytes + std::size_t(beside)) ||
        double(held.size() + 1) * job_memory::kMatrixBufferBytes + beside > left.control_group)
      break;
    void* buffer = pool.memory_alloc(0);
    if (buffer == nullptr) break;
    held.push_back(buffer);
  }
  // Back in the pool, still mapped, for the products to take in turn.
  for (void* buffer : held) pool.memory_free(buffer);
  buffers = int(held.size());
}

}  // namespace

BlasTurn::BlasTurn() {
  std::call_once(pool_filled, FillPool);
  if (unlimited) return;
  std::unique_lock<std::mutex> lock(mutex);
  if (buffers == 0) throw std::bad_alloc();
  freed.wait(lock, [] { return taken < buffers; });
  ++taken;
}

BlasTurn::~BlasTurn() {
  // Set once before any turn was made, and a turn that threw has no end.
  if (unlimited) return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    --taken;
  }
  freed.notify_one();
}
