#include "engine/containers/BlockSpan.h"

#include <algorithm>
#include <cstddef>

namespace decodekit {

double HeldSeconds(std::vector<BlockTime> blocks, const BlockLength& own_length) {
  std::sort(blocks.begin(), blocks.end(),
            [](const BlockTime& a, const BlockTime& b) { return a.seconds < b.seconds; });
  blocks.erase(
      std::unique(blocks.begin(), blocks.end(),
                  [](const BlockTime& a, const BlockTime& b) { return a.seconds == b.seconds; }),
      blocks.end());
  const std::size_t count = blocks.size();
  if (count < 2) return 0;
  const auto step = [&blocks](std::size_t i) { return blocks[i + 1].seconds - blocks[i].seconds; };
  double held = blocks.back().seconds - blocks.front().seconds;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (blocks[i].stretch != blocks[i + 1].stretch) continue;
    // A block lasts about as long as the steps beside it (frames, or laces of them).
    double lasts = 0;
    if (i > 0) lasts = step(i - 1);
    if (i + 2 < count) lasts = i > 0 ? std::min(lasts, step(i + 1)) : step(i + 1);
    // Laces of fewer frames beside it, or a last lace of fewer before a gap: its own frames say.
    if (step(i) > lasts + kGapSeconds && own_length) {
      const double own = own_length(blocks[i]);
      if (own >= 0) lasts = own;
    }
    if (step(i) > lasts + kGapSeconds) held -= step(i) - lasts;
  }
  return std::max(0.0, held);
}

}  // namespace decodekit
