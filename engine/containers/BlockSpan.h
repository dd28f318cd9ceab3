#pragma once
// The sound a track's blocks cover: from its first block to its last, less the gaps where its
// timestamps jump well past the end of the block before. Recorders write such gaps where the
// sound drops out or a recording pauses; they hold no sound, and the decoder hands the blocks
// on either side of one back one after the other.
#include <cstdint>
#include <functional>
#include <vector>

namespace decodekit {

struct BlockTime {
  double seconds = 0;
  // The stretch of the file walked without losing place: between blocks of two stretches lie
  // bytes that could not be followed, whose sound is counted held, never as a gap.
  int stretch = 0;
  // Where the block's flags byte lies, and its bytes from there on: for its own length.
  std::uint64_t at = 0;
  std::uint64_t size = 0;
};

// What a block lasts by its own frames; -1 where it names none.
using BlockLength = std::function<double(const BlockTime&)>;

// A jump this far past where the block before ends is a gap: more than any frame lasts, or
// any writer's timestamps stray.
constexpr double kGapSeconds = 0.2;

// The seconds from the first block to the last, less the gaps; a block written twice counts
// once. 0 for fewer than two blocks. A block is taken to last about as long as the steps beside
// it; where it jumps further than that, its own length, where own_length names one, decides.
double HeldSeconds(std::vector<BlockTime> blocks, const BlockLength& own_length = BlockLength());

}  // namespace decodekit
