/*
 * Pads decoded audio with zeros towards an expected length, within a time cap and a sample cap.
 */
#include "engine/audio/SilenceAtEnd.h"

#include <algorithm>
#include <cmath>

std::int64_t SilenceToTheLengthHeld(std::vector<std::int16_t>& samples, int channels, int rate,
                                    double held_seconds, double most_seconds,
                                    std::size_t sample_limit) {
  // Written as negations so that NaN is turned away too.
  if (channels <= 0 || rate <= 0 || !(held_seconds > 0) || !(most_seconds > 0)) return 0;
  const auto frames = std::int64_t(samples.size()) / channels;
  const auto room =
      std::int64_t((sample_limit - std::min(sample_limit, samples.size())) / std::size_t(channels));
  // At 44100 Hz, 9 s decoded of 10 held is 44100 frames short; with most_seconds 0.5, 22050 are
  // added.
  const double short_by = std::min(held_seconds * rate - double(frames), most_seconds * rate);
  const std::int64_t silence =
      std::clamp<std::int64_t>(std::llround(std::max(0.0, short_by)), 0, room);
  samples.resize(samples.size() + std::size_t(silence) * std::size_t(channels), 0);
  return silence;
}
