// The sound a track's blocks cover: a jump in their timestamps well past the block before is
// a gap that holds nothing; frames of uneven length, laces and a range written twice are not.
#include "engine/containers/BlockSpan.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using decodekit::BlockTime;

// Blocks every step seconds from from to (not including) to, in one stretch of the walk.
void Add(std::vector<BlockTime>& blocks, double from, double to, double step, int stretch = 0) {
  for (int i = 0; from + i * step < to - 1e-9; ++i) blocks.push_back({from + i * step, stretch});
}

TEST(BlockSpan, AJumpPastTheBlockBeforeIsAGapAndNothingElseIs) {
  struct Case {
    const char* name;
    std::vector<BlockTime> blocks;
    double held;
  };
  std::vector<Case> cases;
  {
    Case c{"20 ms frames", {}, 5.98};
    Add(c.blocks, 0, 6, 0.02);
    cases.push_back(c);
  }
  {
    Case c{"3 s without blocks after 6 s", {}, 11.98};
    Add(c.blocks, 0, 6, 0.02);
    Add(c.blocks, 9, 15, 0.02);
    cases.push_back(c);
  }
  {
    // Vorbis's short and long blocks, and a writer's jitter.
    Case c{"uneven frames", {}, 0};
    for (double t = 0; t < 6; t += c.blocks.size() % 2 ? 0.003 : 0.023) c.blocks.push_back({t, 0});
    c.held = c.blocks.back().seconds;
    cases.push_back(c);
  }
  {
    Case c{"laces of half a second", {}, 5.5};
    Add(c.blocks, 0, 6, 0.5);
    cases.push_back(c);
  }
  {
    // A resumed download: the walk reads 5 s to 7 s again after 7 s.
    Case c{"a range written twice", {}, 11.98};
    Add(c.blocks, 0, 7, 0.02);
    Add(c.blocks, 5, 12, 0.02, 1);
    cases.push_back(c);
  }
  {
    // Bytes between the two that could not be followed: their sound is lost, not a gap.
    Case c{"3 s of damage", {}, 14.98};
    Add(c.blocks, 0, 6, 0.02);
    Add(c.blocks, 9, 15, 0.02, 1);
    cases.push_back(c);
  }
  cases.push_back({"one block", {{4.0, 0}}, 0});
  for (const Case& c : cases) EXPECT_NEAR(decodekit::HeldSeconds(c.blocks), c.held, 1e-6) << c.name;
}

}  // namespace
