#include "engine/audio/DamagedSamples.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace damaged_samples {

std::size_t WindowFrames(std::int32_t sample_rate) {
  return std::size_t(std::max<std::int32_t>(1, sample_rate / 100));
}

Found FindDamage(const float* interleaved, std::size_t frames, std::int32_t channels,
                 std::size_t window_frames) {
  Found found;
  if (channels < 1 || frames == 0) return found;
  const std::size_t width = std::max<std::size_t>(1, window_frames);
  // A short last window would make its lone loud sample look like a spike: it joins the one before.
  const std::size_t windows = std::max<std::size_t>(1, frames / width);
  const auto window_end = [&](std::size_t w) { return w + 1 == windows ? frames : (w + 1) * width; };
  std::vector<bool> damaged(windows, false);
  std::vector<float> peaks(windows, 0.0f);
  for (std::size_t w = 0; w < windows; ++w) {
    float loudest = 0, second = 0;
    for (std::size_t i = w * width * std::size_t(channels); i < window_end(w) * std::size_t(channels); ++i) {
      const float v = interleaved[i];
      if (!std::isfinite(v)) {
        damaged[w] = true;
        continue;
      }
      const float level = std::fabs(v);
      if (level > kAbsurdLevel) damaged[w] = true;
      if (level > loudest) {
        second = loudest;
        loudest = level;
      } else if (level > second) {
        second = level;
      }
    }
    if (loudest > 1.0f && loudest > kSpikeRatio * second) damaged[w] = true;
    peaks[w] = loudest;
  }
  // Data read out of step holds plausible values too, between the absurd ones: what lies
  // between two damaged windows close together is of the same run.
  std::size_t last_damaged = windows;
  for (std::size_t w = 0; w < windows; ++w) {
    if (!damaged[w]) continue;
    if (last_damaged < windows && w - last_damaged <= kRunGapWindows)
      std::fill(damaged.begin() + std::ptrdiff_t(last_damaged), damaged.begin() + std::ptrdiff_t(w), true);
    last_damaged = w;
  }
  for (std::size_t w = 0; w < windows; ++w) {
    if (damaged[w]) {
      if (found.first_damaged < 0) found.first_damaged = std::int64_t(w * width);
      found.damaged_frames += window_end(w) - w * width;
    } else {
      found.peak = std::max(found.peak, peaks[w]);
    }
  }
  return found;
}

}  // namespace damaged_samples
