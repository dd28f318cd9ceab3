// The limits beside the machine's memory: a control group's, read from a folder laid out as
// the cgroup file systems are, and the process's own limits as it sets them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/FileBytes.h"
#include "engine/audio/JobMemory.h"
#include "engine/audio/MemoryLimits.h"

namespace {

constexpr double kMib = 1024.0 * 1024.0;
using memory_limits::kNoLimit;

std::string Bytes(double mib) { return std::to_string(static_cast<long long>(mib * kMib)) + "\n"; }

// A figure of /proc/self/status ("VmSize", "VmData") in bytes, or -1.
double StatusBytes(const std::string& key) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  double kib = -1;
  while (std::fgets(line, sizeof line, status))
    if (std::string(line).rfind(key + ":", 0) == 0) kib = std::atof(line + key.size() + 1);
  std::fclose(status);
  return kib < 0 ? -1 : kib * 1024;
}

}  // namespace

TEST(MemoryLimits, AControlGroupLeavesItsLimitLessWhatItAndTheGroupsAboveItUse) {
  using Files = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* name;
    std::string proc_cgroup;
    Files files;  // paths under the mount root
    double left_mib;
  };
  const std::string v1_unlimited = "9223372036854771712\n";
  const Case cases[] = {
      {"v2: limit less use", "0::/user/run\n",
       {{"user/run/memory.max", Bytes(1024)}, {"user/run/memory.current", Bytes(400)}},
       624},
      {"v2: the inactive file cache can be reclaimed", "0::/user/run\n",
       {{"user/run/memory.max", Bytes(1024)},
        {"user/run/memory.current", Bytes(400)},
        {"user/run/memory.stat", "anon 100\nfile 314572800\ninactive_file 104857600\nactive_file 5\n"}},
       724},
      {"v2: no limit", "0::/user/run\n",
       {{"user/run/memory.max", "max\n"}, {"user/run/memory.current", Bytes(400)}},
       kNoLimit},
      {"v2: a parent's smaller limit", "0::/user/run/\n",
       {{"user/run/memory.max", Bytes(2048)},
        {"user/run/memory.current", Bytes(450)},
        {"user/memory.max", Bytes(500)},
        {"user/memory.current", Bytes(450)}},
       50},
      {"v2: within a namespace, the mount point is the group", "0::/machine/elsewhere\n",
       {{"memory.max", Bytes(2048)}, {"memory.current", Bytes(1024)}},
       1024},
      {"v2: use above the limit leaves nothing", "0::/g\n",
       {{"g/memory.max", Bytes(256)}, {"g/memory.current", Bytes(300)}},
       0},
      {"v1: limit less use", "5:cpu:/\n4:memory:/jobs/a\n0::/\n",
       {{"memory/jobs/a/memory.limit_in_bytes", Bytes(800)},
        {"memory/jobs/a/memory.usage_in_bytes", Bytes(300)},
        {"memory/jobs/a/memory.stat", "cache 0\ninactive_file 9\ntotal_inactive_file 52428800\n"}},
       550},
      {"v1: memory among other controllers", "3:cpu,memory:/a\n",
       {{"memory/a/memory.limit_in_bytes", Bytes(600)}, {"memory/a/memory.usage_in_bytes", Bytes(100)}},
       500},
      {"v1: its figure for no limit", "4:memory:/jobs/a\n",
       {{"memory/jobs/a/memory.limit_in_bytes", v1_unlimited},
        {"memory/jobs/a/memory.usage_in_bytes", Bytes(300)},
        {"memory/memory.limit_in_bytes", v1_unlimited},
        {"memory/memory.usage_in_bytes", Bytes(9000)}},
       kNoLimit},
      {"v1 and v2 together: the least", "4:memory:/a\n0::/a\n",
       {{"memory/a/memory.limit_in_bytes", Bytes(900)},
        {"memory/a/memory.usage_in_bytes", Bytes(100)},
        {"a/memory.max", Bytes(700)},
        {"a/memory.current", Bytes(100)}},
       600},
      {"no memory controller", "2:cpu:/a\n1:name=systemd:/a\n", {{"a/memory.max", Bytes(100)}}, kNoLimit},
      {"a limit without its use is not read", "0::/a\n", {{"a/memory.max", Bytes(100)}}, kNoLimit},
      {"unreadable figures", "0::/a\n",
       {{"a/memory.max", "lots\n"}, {"a/memory.current", Bytes(1)}}, kNoLimit},
      {"nothing to read", "", {}, kNoLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    for (const auto& [path, text] : c.files) {
      const QString file = root.path() + "/" + QString::fromStdString(path);
      ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
      ASSERT_TRUE(testfiles::WriteFile(file, std::vector<char>(text.begin(), text.end())));
    }
    const double left = memory_limits::ControlGroupLeft(c.proc_cgroup, root.path().toStdString());
    if (c.left_mib == kNoLimit) {
      EXPECT_EQ(left, kNoLimit);
    } else {
      EXPECT_NEAR(left / kMib, c.left_mib, 1e-6);
    }
  }
}

// The process's own limits, set for a moment a little above what it has mapped, and the
// memory a job may count on under them.
TEST(MemoryLimits, TheAddressSpaceAndDataLimitsLeaveWhatIsNotMappedYet) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer maps its shadow memory beside the limits this sets";
#endif
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    SCOPED_TRACE(resource == RLIMIT_AS ? "address space" : "data segment");
    rlimit before{};
    ASSERT_EQ(getrlimit(resource, &before), 0);
    const double room = 512 * kMib;
    const double mapped = StatusBytes(resource == RLIMIT_AS ? "VmSize" : "VmData");
    ASSERT_GT(mapped, 0);
    const rlimit limited{rlim_t(mapped + room), before.rlim_max};
    ASSERT_EQ(setrlimit(resource, &limited), 0);
    const memory_limits::Left left = memory_limits::Now();
    // The job's estimate is measured against it as well.
    const double available = job_memory::AvailableBytes();
    ASSERT_EQ(setrlimit(resource, &before), 0);
    EXPECT_LE(available, room);
    const double figure = resource == RLIMIT_AS ? left.address_space : left.data;
    EXPECT_TRUE(left.Limited());
    EXPECT_GT(figure, room - 64 * kMib);
    EXPECT_LE(figure, room);
    EXPECT_LE(left.Least(), figure);
  }
}

// Under a limit on mappings a run needs what its threads map beyond what they use (and under
// an address-space limit one matrix buffer), and the room the buffers must leave shrinks as the
// run maps what it was estimated to need.
TEST(MemoryLimits, ARunUnderALimitOnMappingsCountsThemAndKeepsRoomForWhatItHasNotTakenYet) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer maps its shadow memory beside the limits this sets";
#endif
  const double seconds = 60;
  const int threads = 4;
  const double estimate = job_memory::PipelineBytes(seconds, threads);
  const memory_limits::Left unset = memory_limits::Now();
  if (unset.address_space == kNoLimit && unset.data == kNoLimit) {
    EXPECT_DOUBLE_EQ(job_memory::NeededBytes(seconds, threads), estimate);
  }
  // More memory free than either limit leaves, whatever the machine has: the limit is what binds.
  job_memory::OverrideAvailableBytes(1e15);
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    SCOPED_TRACE(resource == RLIMIT_AS ? "address space" : "data segment");
    // The buffer counts wherever the address space is limited, by this test or around it.
    const bool address_space_limited = resource == RLIMIT_AS || unset.address_space != kNoLimit;
    const double buffer = address_space_limited ? double(job_memory::kMatrixBufferBytes) : 0.0;
    rlimit before{};
    ASSERT_EQ(getrlimit(resource, &before), 0);
    const double mapped = StatusBytes(resource == RLIMIT_AS ? "VmSize" : "VmData");
    ASSERT_GT(mapped, 0);
    const rlimit set{rlim_t(mapped) + (rlim_t(4) << 30), before.rlim_max};
    ASSERT_EQ(setrlimit(resource, &set), 0);
    const double needed = job_memory::NeededBytes(seconds, threads);
    const double more_threads = job_memory::NeededBytes(seconds, 2 * threads) - needed;
    job_memory::PlanRun(seconds, threads);
    const double room_at_start = job_memory::RoomStillNeeded();
    // What the run maps and writes from now on counts against what it was estimated to need.
    constexpr std::size_t kTaken = std::size_t(200) << 20;
    void* taken = mmap(nullptr, kTaken, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    const double room_later = job_memory::RoomStillNeeded();
    if (taken != MAP_FAILED) munmap(taken, kTaken);
    ASSERT_EQ(setrlimit(resource, &before), 0);
    ASSERT_NE(taken, MAP_FAILED);

    // Each thread maps more than it uses: its stack, and under an address-space limit the
    // whole of its allocator arena.
    EXPECT_GT(needed, estimate + buffer);
    EXPECT_GT(more_threads, job_memory::PipelineBytes(seconds, 2 * threads) - estimate);
    EXPECT_NEAR(room_at_start / kMib, (needed - buffer) / kMib, 16);
    EXPECT_NEAR((room_at_start - room_later) / kMib, 200, 16);
  }
  job_memory::OverrideAvailableBytes(-1);
}

// The room an address-space limit keeps for what the threads map beyond their use is address
// space, not memory: under a limit that leaves more than the memory free and that room (16 GiB
// with 0.3 GB free) a job needs what it needs without a limit, and is told that figure; under
// one that leaves less than the memory free, the room counts whole.
TEST(MemoryLimits, AnAddressSpaceLimitAsksForItsRoomOnlyWhereItIsShort) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer maps its shadow memory beside the limits this sets";
#endif
  const double seconds = 2;
  const int threads = 1;
  const double estimate = job_memory::PipelineBytes(seconds, threads);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
  const double mapped = StatusBytes("VmSize");
  ASSERT_GT(mapped, 0);
  struct Case {
    const char* name;
    double limit_room;  // what the limit leaves
    double free;
    bool room_counted;
  };
  const Case cases[] = {{"16 GiB left, 0.3 GB free", double(16ull << 30), 0.3e9, false},
                        {"1 GiB left, 2 GB free", double(1ull << 30), 2e9, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const rlim_t wanted = rlim_t(mapped + c.limit_room);
    if (before.rlim_max != RLIM_INFINITY && before.rlim_max < wanted) GTEST_SKIP() << "a hard limit below it";
    const rlimit set{wanted, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &set), 0);
    job_memory::OverrideAvailableBytes(c.free);
    const double needed = job_memory::NeededBytes(seconds, threads);
    job_memory::OverrideAvailableBytes(-1);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &before), 0);
    if (c.room_counted) {
      EXPECT_GT(needed, estimate + double(job_memory::kMatrixBufferBytes));
    } else {
      EXPECT_DOUBLE_EQ(needed, estimate);
    }
  }
}
