#pragma once
// A chained file's link in a format of its own (another channel count or rate: a radio stream
// whose next programme is mono, two recordings joined), made into the format of the first, which
// the decoded record holds: the channels mixed or spread, the rate met by interpolating between
// neighbouring frames, carried across the link's blocks.
#include <cstddef>
#include <vector>

#include "engine/audiodata/DecodedAudio.h"

namespace decodekit {

class LinkFormat {
 public:
  // Appends `frames` frames of `channels` interleaved samples at `rate` to out, in out's format
  // (set by the first link: CheckStreamFormat's bounds hold for each link). A new link begins
  // where `link` differs from the one before.
  void Append(const char* codec, DecodedAudio& out, const float* samples, long frames, long channels,
              long rate, int link);

 private:
  int link_ = -1;
  long rate_ = 0;             // of the link met last at another rate
  double at_ = 0;             // the next output frame's place: 0 at prev_, 1 at the block's first
  std::vector<float> prev_;   // the link's frame before the block, in out's channels
  std::vector<float> mixed_;  // the block, in out's channels
  std::vector<float> fitted_;
};

}  // namespace decodekit
