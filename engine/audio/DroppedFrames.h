#pragma once
// Frames a decoder dropped without a word, which its container's walk found (a FLAC frame
// that fails its checksums), put back as silence of their length at their times: the music
// after them keeps its time.
#include <cstdint>
#include <utility>
#include <vector>

struct PutBackFrames {
  std::int64_t frames = 0;     // of silence put back, all told
  std::int64_t first_at = -1;  // where the first begins, in frames; -1 where none was
};

// Each stretch of silence already on the timeline: the frame it begins at and its frames.
using PlacedSilence = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Puts back each of `dropped` (its time and length in seconds, in order) into `samples`
// (interleaved, `channels` of them, at `rate`) that no stretch of `placed` silence stands for
// already (the decoder's timestamps skipped it), where the decode's timeline, `read_seconds`
// with the silence placed, came back short of `held_seconds` (what the container's tables
// hold) by their length: a decoder that kept them, or dropped more, is left as is.
PutBackFrames PutBackDroppedFrames(std::vector<std::int16_t>& samples, int channels, int rate,
                                   double read_seconds, double held_seconds,
                                   const std::vector<std::pair<double, double>>& dropped,
                                   const PlacedSilence& placed = {});
