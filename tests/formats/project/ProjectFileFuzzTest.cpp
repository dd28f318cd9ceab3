// Truncations and byte flips of a project file of each layout: every damaged file gives a
// message or loads, never a crash, a hang or a runaway allocation.
#include <gtest/gtest.h>

#include <set>

#include "tests/formats/ProjectFixtures.h"
#include "formats/project/Pvxd.h"

using namespace project_fixtures;

namespace {

struct Fixture {
  const char* name;
  std::vector<uint8_t> bytes;
  // Offsets at which a cut leaves whole fields behind (layouts that cannot tell such a cut
  // from a file that lacks those fields); empty for layouts where every cut is detectable.
  std::set<size_t> field_boundaries;
};

std::set<size_t> FieldBoundaries(const std::vector<uint8_t>& bytes, size_t first) {
  std::set<size_t> boundaries;
  size_t position = first;
  while (position + 6 <= bytes.size()) {
    boundaries.insert(position);
    const uint32_t length = uint32_t(bytes[position + 2]) << 24 |
                            uint32_t(bytes[position + 3]) << 16 |
                            uint32_t(bytes[position + 4]) << 8 | bytes[position + 5];
    position += 6 + length;
  }
  return boundaries;
}

std::vector<Fixture> Fixtures() {
  PvxdRecord current;
  Pvxd().FillRecord(MakeFixtureJob(0.05), current);
  const std::vector<uint8_t> old = OldLayoutFile(7, OldFixtureRecord());
  EarlySpec v3;
  v3.version = 3;
  return {{"version 9", WritePvxdRecord(current), {}},
          {"version 7", old, FieldBoundaries(old, 4)},
          {"version 5", EarlyFile(EarlySpec()), {}},
          {"version 3", EarlyFile(v3), {}}};
}

// A small deterministic generator, so a failure repeats.
struct Lcg {
  uint64_t state;
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(state >> 33);
  }
};

}  // namespace

TEST(ProjectFileFuzz, EveryTruncationIsReportedAsInvalid) {
  for (const Fixture& fixture : Fixtures()) {
    const size_t size = fixture.bytes.size();
    const size_t stride = std::max<size_t>(1, size / 120);
    for (size_t cut = 0; cut < size; cut += stride) {
      Loaded loaded = LoadProjectBytes(
          std::vector<uint8_t>(fixture.bytes.begin(), fixture.bytes.begin() + long(cut)));
      if (fixture.field_boundaries.count(cut) != 0) continue;  // loaded or rejected, no crash
      ASSERT_FALSE(loaded.messages.empty()) << fixture.name << " cut at " << cut;
      EXPECT_EQ(loaded.messages.back(), "PVXD_READ_INVALID_FORMAT")
          << fixture.name << " cut at " << cut;
      EXPECT_TRUE(loaded.job->cancelled) << fixture.name << " cut at " << cut;
    }
  }
}

TEST(ProjectFileFuzz, ByteFlipsLoadOrAreRejected) {
  const std::set<std::string> known = {"PVXD_READ_NEWER_VERSION", "PVXD_READ_INVALID_FORMAT",
                                       "AUDIO_TOO_SHORT"};
  Lcg random{20261217};
  for (const Fixture& fixture : Fixtures()) {
    for (int trial = 0; trial < 120; ++trial) {
      std::vector<uint8_t> bytes = fixture.bytes;
      const int flips = 1 + int(random.Next() % 3);
      for (int f = 0; f < flips; ++f)
        bytes[random.Next() % bytes.size()] ^= uint8_t(1 + random.Next() % 255);
      Loaded loaded = LoadProjectBytes(bytes);
      for (const std::string& message : loaded.messages)
        EXPECT_TRUE(known.count(message)) << fixture.name << " trial " << trial << ": " << message;
    }
  }
}
