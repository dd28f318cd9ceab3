#include "engine/audio/JobMemory.h"

#include <algorithm>
#include <limits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "model/util/SystemStatus.h"

namespace job_memory {

namespace {

constexpr double kMb = 1024.0 * 1024.0;
// Measured: about 1 MB per second with one thread, 8.4 MB with fifteen.
constexpr double kBytesPerSecond = 1.2 * kMb;
constexpr double kBytesPerSecondPerThread = 0.55 * kMb;
// The models, tables and buffers every run holds whatever the length.
constexpr double kFixedBytes = 256.0 * kMb;

}  // namespace

double PipelineBytes(double seconds, int thread_count) {
  const double threads = std::max(1, thread_count);
  return kFixedBytes + seconds * (kBytesPerSecond + threads * kBytesPerSecondPerThread);
}

double AvailableBytes() {
  int available_mb = 0;
  if (!MemoryStatusMb(nullptr, &available_mb, nullptr)) return std::numeric_limits<double>::max();
  return double(available_mb) * kMb;
}

double UsableBytes(double available_bytes) { return available_bytes / 2.0; }

double UsableBytes() { return UsableBytes(AvailableBytes()); }

bool PipelineFits(double seconds, int thread_count, double available_bytes) {
  return seconds >= 0.0 && PipelineBytes(seconds, thread_count) <= UsableBytes(available_bytes);
}

bool PipelineFits(double seconds, int thread_count) {
  return PipelineFits(seconds, thread_count, AvailableBytes());
}

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void ReturnFreedMemoryPromptly() {
#if defined(__GLIBC__)
  // By default the allocator raises its trim threshold to twice the largest block it has
  // unmapped (up to 64 MB), and a worker thread's arena returns its free top only above that,
  // which malloc_trim does not touch either: each beat and note worker kept 40 MB or more
  // after its step, some 100 to 150 MB of a 10-minute song's peak. Fixed figures: an arena's
  // free top above 16 MB goes back at once; blocks of 32 MB and more (where the default ends
  // up) are mapped on their own.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
#endif
}

}  // namespace job_memory
