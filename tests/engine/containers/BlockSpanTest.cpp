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

// Laces of 60 ms frames, 8 a block and fewer where a cluster ends, as mkvmerge writes Opus:
// steps of 480 ms beside 240 ms are no gap, nor is the step after a last lace of one frame
// before a pause. Each block here names its own frames in at.
void AddLaces(std::vector<BlockTime>& blocks, double from, std::initializer_list<int> frames) {
  for (const int count : frames) {
    BlockTime block{from, 0};
    block.at = std::uint64_t(count);
    blocks.push_back(block);
    from += count * 0.06;
  }
}

TEST(BlockSpan, ABlockThatNamesItsOwnLengthIsMeasuredByIt) {
  const decodekit::BlockLength frames = [](const BlockTime& block) {
    return block.at > 0 ? double(block.at) * 0.06 : -1.0;
  };
  struct Case {
    const char* name;
    std::vector<BlockTime> blocks;
    double held;
  };
  std::vector<Case> cases;
  {
    Case c{"laces of 8 and 4 frames in turn", {}, 6 * 0.72};
    AddLaces(c.blocks, 0, {8, 4, 8, 4, 8, 4, 8, 4, 8, 4, 8, 4, 8});
    cases.push_back(c);
  }
  {
    // 5.04 s, 1.44 s without sound, and 5.04 s again, its last frame's own length not held.
    Case c{"a last lace of one frame before a pause", {}, 5.04 + 4.98};
    AddLaces(c.blocks, 0, {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 3, 1});
    AddLaces(c.blocks, 6.48, {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 3, 1});
    cases.push_back(c);
  }
  {
    Case c{"blocks that name no length", {}, 5.5};
    for (double t = 0; t < 6; t += 0.5) c.blocks.push_back({t, 0});
    cases.push_back(c);
  }
  for (const Case& c : cases)
    EXPECT_NEAR(decodekit::HeldSeconds(c.blocks, frames), c.held, 1e-6) << c.name;
}

}  // namespace
