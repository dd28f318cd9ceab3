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

}  // namespace job_memory
