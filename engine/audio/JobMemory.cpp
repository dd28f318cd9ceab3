#include "engine/audio/JobMemory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/audio/MemoryLimits.h"
#include "engine/audiodata/DecodeLimits.h"
#include "model/util/SystemStatus.h"

namespace job_memory {

namespace {

constexpr double kMb = 1024.0 * 1024.0;
// Fitted to the peak resident memory of whole headless runs (bench/long_song.py: generated
// piano songs of 1 to 179 minutes, as Ogg Vorbis, FLAC and MIDI, on 1 to 15 threads). Two
// phases peak in turn. In short songs the threads' own buffers and allocator arenas weigh
// most: a part growing with the length and one with the thread count. In long ones the beat
// ensemble does, whose members (up to eight at once, one a thread) each hold states growing
// with the length: a part growing with the length times the members running.
constexpr double kFixedBytes = 120.0 * kMb;
constexpr double kBytesPerSecond = 0.88 * kMb;
constexpr double kBytesPerThread = 52.0 * kMb;
constexpr double kBeatsFixedBytes = 200.0 * kMb;
constexpr double kBeatsBytesPerSecond = 0.656 * kMb;
constexpr double kBeatsBytesPerSecondAndMember = 0.068 * kMb;
constexpr int kBeatMembersAtOnce = 8;

std::atomic<double> available_override{-1.0};
// The planned job's estimate beside the matrix buffers, and what the process's limits left
// when it started.
std::atomic<double> planned_bytes{0.0};
std::atomic<double> left_at_plan{0.0};

// Under a limit on mappings, what each worker maps beyond what the estimate counts of it:
// under an address-space limit its stack (8 MiB) and the untouched part of its allocator
// arena's 64 MiB, 72 MiB in all, of which the estimate counts 52; under a data limit its
// stack, an arena counting there only as far as it is used. Counted before the run, so that
// many threads under a tight limit are refused at the start, not left to run out of memory
// once they have mapped their share.
constexpr double kReservedBytesPerThread = 20.0 * kMb;
constexpr double kStackBytesPerThread = 8.0 * kMb;

// Blocks from this size up are mapped on their own (ReturnFreedMemoryPromptly).
constexpr std::size_t kMmapThresholdBytes = 32u << 20;
// Two blocks just under it fill nearly the whole of a worker arena's first heap (64 MiB).
constexpr std::size_t kArenaReadyBlockBytes = kMmapThresholdBytes - (1u << 20);
std::atomic<bool> thresholds_fixed{false};

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Under strict overcommit the allocator maps a trimmed heap anew, undoing what
// ReadyWorkerArena did, and every writable page counts against the commit limit.
bool OvercommitIsStrict() {
  std::ifstream mode("/proc/sys/vm/overcommit_memory");
  char value = 0;
  return mode.get(value) && value == '2';
}
#endif

// What the run maps beyond the estimate under the process's limits: per thread as above, and
// under an address-space limit the matrix library's first buffer, whose room the arenas'
// reservations would take (under a data limit the estimate's margin holds it: it is mapped
// with the run's first product, before the run has grown).
struct Mapped {
  double per_thread = 0;
  double buffer = 0;
};
Mapped MappedBeyond(const memory_limits::Left& left) {
  if (left.address_space < memory_limits::kNoLimit) return {kReservedBytesPerThread, double(kMatrixBufferBytes)};
  if (left.data < memory_limits::kNoLimit) return {kStackBytesPerThread, 0};
  return {};
}

// The run's estimate beside the matrix library's buffers.
double RunBytes(double seconds, int thread_count, const Mapped& mapped) {
  return PipelineBytes(seconds, thread_count) + std::max(1, thread_count) * mapped.per_thread;
}

// What new allocations can get by every figure but the address space's: the system's free
// memory and the other limits, or what a test set.
double FreeBesideAddressSpace(memory_limits::Left left) {
  const double overridden = available_override;
  if (overridden >= 0.0) return overridden;
  left.address_space = memory_limits::kNoLimit;
  int available_mb = 0;
  if (!MemoryStatusMb(nullptr, &available_mb, nullptr)) return left.Least();
  return std::min(double(available_mb) * kMb, left.Least());
}

}  // namespace

double PipelineBytes(double seconds, int thread_count) {
  const double threads = std::max(1, thread_count);
  const double members = std::min(std::max(1, thread_count), kBeatMembersAtOnce);
  const double threads_peak = kFixedBytes + seconds * kBytesPerSecond + threads * kBytesPerThread;
  const double beats_peak =
      kBeatsFixedBytes + seconds * (kBeatsBytesPerSecond + members * kBeatsBytesPerSecondAndMember);
  return std::max(threads_peak, beats_peak);
}

void OverrideAvailableBytes(double bytes) { available_override = bytes; }

double AvailableBytes() {
  const double overridden = available_override;
  if (overridden >= 0.0) return overridden;
  const memory_limits::Left left = memory_limits::Now();
  return std::min(FreeBesideAddressSpace(left), left.address_space);
}

double UsableBytes(double available_bytes) { return available_bytes / 2.0; }

double UsableBytes() { return UsableBytes(AvailableBytes()); }

bool PipelineFits(double seconds, int thread_count, double available_bytes) {
  // The estimate already stands above what the run will take: only what cannot fit is refused.
  return seconds >= 0.0 && PipelineBytes(seconds, thread_count) <= available_bytes;
}

double NeededBytes(double seconds, int thread_count) {
  const memory_limits::Left left = memory_limits::Now();
  const Mapped mapped = MappedBeyond(left);
  const double run = PipelineBytes(seconds, thread_count);
  const double room = std::max(1, thread_count) * mapped.per_thread + mapped.buffer;
  if (left.address_space == memory_limits::kNoLimit) return run + room;
  // Under an address-space limit the room is address space, not memory: the run must fit in
  // the memory free and, with the room, in what the limit leaves. Against the least of the two
  // that holds exactly when the room counts as far as the limit, less it, falls below the
  // memory free; a loose limit (ulimit -v 16G with a gigabyte free) asks nothing of that memory.
  const double short_of_room = room - (left.address_space - FreeBesideAddressSpace(left));
  return run + std::clamp(short_of_room, 0.0, room);
}

double HeldSamplesBytes(double seconds, double sample_rate, int channels) {
  constexpr double kWorkingRate = 44100.0;
  return std::max(0.0, seconds) * std::max(sample_rate, kWorkingRate) * std::max(0, channels) * 2.0;
}

double DecodedSongNeededBytes(double whole_seconds, double job_seconds, double sample_rate,
                              int channels, int thread_count) {
  const double whole = std::max(0.0, whole_seconds);
  const double decode = whole * std::max(0.0, sample_rate) * std::max(0, channels) *
                        decodekit::DecodeBytesPerSample(sample_rate);
  const double job = NeededBytes(std::max(0.0, job_seconds), thread_count) +
                     HeldSamplesBytes(whole, sample_rate, channels);
  return std::max(decode / UsableBytes(1.0), job);
}

bool PipelineFits(double seconds, int thread_count) {
  return seconds >= 0.0 && NeededBytes(seconds, thread_count) <= AvailableBytes();
}

void PlanRun(double seconds, int thread_count) {
  const memory_limits::Left left = memory_limits::Now();
  left_at_plan = left.Least();
  planned_bytes = RunBytes(seconds, thread_count, MappedBeyond(left));
}

double RoomStillNeeded() {
  const double planned = planned_bytes;
  if (planned <= 0.0) return 0.0;
  const double taken = std::max(0.0, left_at_plan - memory_limits::Now().Least());
  return std::max(0.0, planned - taken);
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
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMmapThresholdBytes));
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
  thresholds_fixed = true;
#endif
}

void ReadyWorkerArena() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // Blocks of this size would be mapped on their own under the default thresholds.
  if (!thresholds_fixed) return;
  // Under a data limit a writable page counts as used: each worker would take its heap's whole.
  if (memory_limits::DataLimit() < memory_limits::kNoLimit) return;
  static const bool strict = OvercommitIsStrict();
  if (strict) return;
  // The allocator grows a worker's heap as far as each allocation needs, often a page, and
  // each growth changes the process's mappings under a lock of the whole process, held by
  // the worker with its arena's own: some 200,000 times in a 10-minute song's run. The
  // window's thread waits on both (to map memory; to free a worker's progress report), up to
  // half a second on a loaded machine. Grown here in two steps, the heap stays writable when
  // the blocks go back, and their pages, never touched, take no memory.
  void* volatile first = std::malloc(kArenaReadyBlockBytes);
  void* volatile second = std::malloc(kArenaReadyBlockBytes);
  std::free(second);
  std::free(first);
#endif
}

}  // namespace job_memory
