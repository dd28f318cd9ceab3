#pragma once
// The sound a track's blocks cover: from its first block to its last, less the gaps where its
// timestamps jump well past the end of the block before. Recorders write such gaps where the
// sound drops out or a recording pauses; they hold no sound, and the decoder hands the blocks
// on either side of one back one after the other.
#include <vector>

namespace decodekit {

struct BlockTime {
  double seconds = 0;
  // The stretch of the file walked without losing place: between blocks of two stretches lie
  // bytes that could not be followed, whose sound is counted held, never as a gap.
  int stretch = 0;
};

// A jump this far past where the block before ends is a gap: more than any frame lasts, or
// any writer's timestamps stray.
constexpr double kGapSeconds = 0.2;

// The seconds from the first block to the last, less the gaps; a block written twice counts
// once. 0 for fewer than two blocks.
double HeldSeconds(std::vector<BlockTime> blocks);

}  // namespace decodekit
