// The memory a job may plan on: half of what is available, whatever the machine.
#include <gtest/gtest.h>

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
