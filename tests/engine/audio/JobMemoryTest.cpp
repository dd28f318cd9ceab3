// The memory a job may plan on: half of what is available, whatever the machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/audio/JobMemory.h"

namespace {
constexpr double kGb = 1024.0 * 1024.0 * 1024.0;
}

TEST(JobMemory, AJobPlansOnAtMostHalfTheAvailableMemory) {
  struct Case {
    const char* name;
    double seconds;
    int threads;
    double available_gb;
    bool fits;
  };
  // A one-note MIDI file of a few hundred bytes asks for 2 h 59 min (estimated 18.6 GB), a
  // variant for 41 minutes (4.5 GB); both once fitted the free memory and ran for minutes.
  const Case cases[] = {
      {"2 h 59 min, 24 GB free", 179 * 60, 1, 24, false},
      {"2 h 59 min, 40 GB free", 179 * 60, 1, 40, true},
      {"41 min, 8 GB free", 41 * 60, 1, 8, false},
      {"41 min, 10 GB free", 41 * 60, 1, 10, true},
      {"3 min, 2 GB free", 3 * 60, 1, 2, true},
      {"3 min, 15 threads, 2 GB free", 3 * 60, 15, 2, false},
      {"negative length", -1, 1, 100, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(job_memory::PipelineFits(c.seconds, c.threads, c.available_gb * kGb), c.fits) << c.name;
  }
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
#endif
