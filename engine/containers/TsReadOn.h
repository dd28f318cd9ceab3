#pragma once
// Reading a transport stream on past damage at its own times: every PES of its sound carries
// the time of its first frame, so what the damage took is known to the frame, where the
// platform decoder, handed the damaged bytes, decodes scraps of the broken PES and times what
// follows by its own count.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/containers/ContainerLength.h"
#include "engine/containers/TsWholeFrames.h"

namespace decodekit {

// One PES of the sound, in the order of the file.
struct TsPesSpan {
  std::uint64_t at = 0;  // where the packet that opens it begins (an M2TS packet's time included)
  bool whole = false;    // every byte of it came, in order
  double held = 0;       // the seconds of the timeline it stands for, up to the next PES
  double seconds = 0;    // the time of its first frame, as the stream counts it
};

// The whole frames of the run of damaged packets from..to (TsWholeFramesIn).
using TsWholeFramesOf = std::function<TsRunInPlace(std::uint64_t from, std::uint64_t to)>;

// For a stream with damaged PES before a whole one: the stream with each run of damaged PES
// (from the packet that opens the first to the one that opens the next whole PES, or the file's
// end) replaced by PES of the whole frames in it (whole_frames, where given), and the time each
// run held but for those frames as silence at its place on the timeline, in length.resumed and
// length.dropped_seconds. A decoder handed whole PES alone decodes each to its frame. Nothing
// where no run of damage has a whole PES after it.
void ReadOnPastDamage(const std::vector<TsPesSpan>& pes, std::uint64_t file_size,
                      ContainerLength& length, const TsWholeFramesOf& whole_frames = {});

}  // namespace decodekit
