// The memory estimate before a run against measured peaks, what it refuses, the allocator
// giving freed memory back, and a worker's arena made writable at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/audio/JobMemory.h"
#include "engine/workers/RunMultithread.h"

namespace {
constexpr double kMib = 1024.0 * 1024.0;
constexpr double kGb = 1024.0 * kMib;
}

TEST(JobMemory, TheEstimateStandsAboveMeasuredPeaksAndNotFarAbove) {
  // Peak resident memory of whole runs (partivox -a -z THREADS -x -m [-d]) on generated piano
  // songs, measured with bench/long_song/long_song.py: Ogg Vorbis up to 20 minutes, FLAC
  // and MIDI (rendered by the program) of one to three hours.
  struct Peak {
    double minutes;
    int threads;
    double mib;
  };
  const Peak peaks[] = {
      {1, 1, 178},     {1, 8, 484},      {1, 15, 649},     {5, 1, 331},     {5, 4, 499},
      {5, 8, 709},     {5, 15, 1058},    {10, 1, 558},     {10, 8, 882},    {10, 15, 1248},
      {20, 1, 1037},   {20, 4, 1154},    {20, 8, 1446},    {20, 15, 1567},
      {60, 15, 3835},  {120, 15, 7506},  {179, 4, 8530},   {179, 15, 11159},  // MIDI
      {179, 2, 9008},  {179, 15, 12054},                                      // FLAC
  };
  for (const Peak& p : peaks) {
    const double estimate = job_memory::PipelineBytes(p.minutes * 60, p.threads) / kMib;
    EXPECT_GT(estimate, p.mib) << p.minutes << " min, " << p.threads << " threads";
    EXPECT_LT(estimate, 1.5 * p.mib) << p.minutes << " min, " << p.threads << " threads";
  }
}

TEST(JobMemory, OnlyWhatCannotFitIsRefused) {
  struct Case {
    const char* name;
    double seconds;
    int threads;
    double available_gb;
    bool fits;
  };
  const Case cases[] = {
      // Refused before at 17.9 GB available, though its peak is 1.5 GiB.
      {"20 min, 15 threads, 17.9 GB free", 20 * 60, 15, 17.9, true},
      {"20 min, 15 threads, 2 GB free", 20 * 60, 15, 2, true},
      {"14 min, 8 threads, 1.5 GB free", 14 * 60, 8, 1.5, true},
      {"20 min, 15 threads, 1.5 GB free", 20 * 60, 15, 1.5, false},
      {"3 h, 1 thread, 8 GB free", 3 * 3600, 1, 8, false},
      {"3 h, 1 thread, 12 GB free", 3 * 3600, 1, 12, true},
      // Its peak is 10.9 GiB: an estimate below that would start a run that cannot end.
      {"179 min, 15 threads, 10.5 GB free", 179 * 60, 15, 10.5, false},
      {"179 min, 15 threads, 13 GB free", 179 * 60, 15, 13, true},
      {"3 min, 15 threads, 0.5 GB free", 3 * 60, 15, 0.5, false},
      {"negative length", -1, 1, 100, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(job_memory::PipelineFits(c.seconds, c.threads, c.available_gb * kGb), c.fits) << c.name;
  }
  // A long song grows more per minute on more threads, up to the eight beat members that
  // run at once, and no more past them.
  auto per_hour = [](int threads) {
    return job_memory::PipelineBytes(3 * 3600, threads) - job_memory::PipelineBytes(2 * 3600, threads);
  };
  EXPECT_LT(per_hour(1), per_hour(4));
  EXPECT_LT(per_hour(4), per_hour(8));
  EXPECT_DOUBLE_EQ(per_hour(8), per_hour(15));
  // A decoder still plans on half of what is available.
  EXPECT_DOUBLE_EQ(job_memory::UsableBytes(8 * kGb), 4 * kGb);
}

#if defined(__GLIBC__)
TEST(JobMemory, AWorkerThreadsFreedMemoryGoesBackAtOnce) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's own allocator replaces the C library's, whose figures this reads";
#endif
  // A freed 20 MB block, as a decoded song's buffers are, raises the allocator's default trim
  // threshold to 40 MB: a worker's 30 MB freed would then stay with its arena.
  void* decoded = std::malloc(20u << 20);
  ASSERT_NE(decoded, nullptr);
  static_cast<volatile char*>(decoded)[0] = 1;
  std::free(decoded);
  job_memory::ReturnFreedMemoryPromptly();

  size_t held = 0, after = 0;
  std::thread worker([&] {
    // Reserved first, so that no block of its own sits between the freed ones and the top.
    std::vector<void*> blocks;
    blocks.reserve(7500);
    for (int k = 0; k < 7500; ++k) {
      blocks.push_back(std::malloc(4096));
      static_cast<volatile char*>(blocks.back())[0] = 1;
    }
    held = mallinfo2().arena;
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
    after = mallinfo2().arena;
  });
  worker.join();
  EXPECT_LT(after + (8u << 20), held) << "held " << (held >> 20) << " MB, after " << (after >> 20) << " MB";
}

// The mapping of /proc/self/smaps holding `address`: its size, whether it is writable, and
// how much of it is resident.
struct Mapping {
  std::uintptr_t bytes = 0;
  bool writable = false;
  std::uintptr_t resident = 0;
};

Mapping MappingHolding(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  Mapping found;
  while (std::getline(smaps, line)) {
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    std::string perms;
    std::istringstream head(line);
    if (head >> std::hex >> start >> dash >> end >> perms && dash == '-') {
      if (inside) break;
      inside = start <= at && at < end;
      if (inside) found = {end - start, perms.size() > 1 && perms[1] == 'w', 0};
    } else if (inside && line.rfind("Rss:", 0) == 0) {
      found.resident = std::stoull(line.substr(4)) * 1024;
    }
  }
  return found;
}

// Run in a process of its own (_Exit tells the result): an arena a thread takes over from
// an earlier test may hold that test's blocks in its first heap, so that the readied room lies
// in a later heap and a small block can still come from the earlier one's free space.
[[noreturn]] void CheckTheWorkersHeapsInAFreshProcess() {
  job_memory::ReturnFreedMemoryPromptly();
  // Each worker's first small block lies in its own arena's heap: that heap is already
  // writable nearly whole (64 MiB), so its growth no longer changes the process's mappings
  // page by page, and what made it so holds no pages.
  std::mutex mutex;
  std::vector<Mapping> seen;
  RunMultithread pool(4, 4, [&](int, int) {
    void* volatile block = std::malloc(64);
    const Mapping heap = MappingHolding(block);
    std::free(block);
    std::lock_guard<std::mutex> lock(mutex);
    seen.push_back(heap);
  });
  pool.Run();
  int faults = seen.size() == 4u ? 0 : 1;
  for (const Mapping& heap : seen) {
    if (heap.writable && heap.bytes >= (48u << 20) && heap.resident < (8u << 20)) continue;
    std::fprintf(stderr, "a worker's heap: %s, %zu KiB, %zu KiB resident\n", heap.writable ? "writable" : "not writable",
                 std::size_t(heap.bytes >> 10), std::size_t(heap.resident >> 10));
    ++faults;
  }
  std::fflush(stderr);
  std::_Exit(faults == 0 ? 0 : 1);
}

TEST(JobMemory, AWorkersHeapIsWritableFromItsStartAndTakesNoMemoryForIt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's own allocator replaces the C library's, whose heaps this reads";
#endif
  // The "threadsafe" death-test style starts the executable afresh for this test alone.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CheckTheWorkersHeapsInAFreshProcess(), ::testing::ExitedWithCode(0), "");
}
#endif
