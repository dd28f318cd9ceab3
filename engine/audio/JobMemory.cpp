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
// Fitted to the peak resident memory of whole headless runs (bench/long_song.py, generated
// piano songs of 1 to 20 minutes on 1 to 15 threads, MusicXML, MIDI and project outputs): the
// estimate stands 4 to 47 % above every peak measured. The decoded audio and each step's
// per-second data grow with the length; each worker thread holds its own buffers and
// allocator arena (and up to eight beat members at once their states).
constexpr double kFixedBytes = 120.0 * kMb;
constexpr double kBytesPerSecond = 0.85 * kMb;
constexpr double kBytesPerThread = 52.0 * kMb;

}  // namespace

double PipelineBytes(double seconds, int thread_count) {
  const double threads = std::max(1, thread_count);
  return kFixedBytes + seconds * kBytesPerSecond + threads * kBytesPerThread;
}

double AvailableBytes() {
  int available_mb = 0;
  if (!MemoryStatusMb(nullptr, &available_mb, nullptr)) return std::numeric_limits<double>::max();
  return double(available_mb) * kMb;
}

double UsableBytes(double available_bytes) { return available_bytes / 2.0; }

double UsableBytes() { return UsableBytes(AvailableBytes()); }

bool PipelineFits(double seconds, int thread_count, double available_bytes) {
  // The estimate already stands above what the run will take: only what cannot fit is refused.
  return seconds >= 0.0 && PipelineBytes(seconds, thread_count) <= available_bytes;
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
