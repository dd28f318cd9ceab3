#include "engine/audio/DamagedSamples.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace damaged_samples {

std::size_t WindowFrames(std::int32_t sample_rate) {
  return std::size_t(std::max<std::int32_t>(1, sample_rate / 100));
}

namespace {

// The loudest window's peak once the loudest kSongLevelSetAside windows (a quarter of a short
// song) are set aside, of the windows not damaged already.
float SongLevel(const std::vector<float>& peaks, const std::vector<bool>& damaged) {
  std::vector<float> kept;
  for (std::size_t w = 0; w < peaks.size(); ++w)
    if (!damaged[w]) kept.push_back(peaks[w]);
  if (kept.empty()) return 0;
  const std::size_t aside = std::min(kSongLevelSetAside, kept.size() / 4);
  std::nth_element(kept.begin(), kept.begin() + std::ptrdiff_t(aside), kept.end(),
                   std::greater<float>());
  return kept[aside];
}

// The windows that a suspect span reaches, kSuspectMarginWindows either side included.
std::vector<bool> SuspectWindows(std::size_t windows, std::size_t width, const Spans& suspect) {
  std::vector<bool> reached(windows, false);
  for (const auto& [first, end] : suspect) {
    if (end <= first || end <= 0) continue;
    const std::size_t from = std::size_t(std::max<std::int64_t>(0, first)) / width;
    const std::size_t to = std::size_t(end - 1) / width + kSuspectMarginWindows;
    for (std::size_t w = from > kSuspectMarginWindows ? from - kSuspectMarginWindows : 0;
         w <= to && w < windows; ++w)
      reached[w] = true;
  }
  return reached;
}

// Marks the bursts in damaged and gives their windows, each with the windows about it that
// stand above the song's level, none more than kRunGapWindows from the next: a damaged frame's
// noise goes on, louder and quieter, until the decoder finds its step again. Only windows the
// stream's evidence reaches can be bursts.
std::vector<bool> FindBursts(const std::vector<float>& peaks, std::vector<bool>& damaged,
                             float burst_level, const std::vector<bool>& suspect) {
  const std::size_t windows = peaks.size();
  std::vector<bool> burst(windows, false);
  const float song = SongLevel(peaks, damaged);
  const float past = std::max(burst_level, kBurstRatio * song);
  // Past kAbsurdLevel too: damaged already, and silenced here.
  for (std::size_t w = 0; w < windows; ++w) burst[w] = suspect[w] && peaks[w] > past;
  const auto spread = [&](std::size_t w, std::size_t& last) {
    if (burst[w]) {
      last = w;
    } else if (last < windows && (w > last ? w - last : last - w) <= kRunGapWindows && suspect[w] &&
               peaks[w] > song) {
      burst[w] = true;
      last = w;
    }
  };
  std::size_t last = windows;
  for (std::size_t w = 0; w < windows; ++w) spread(w, last);
  last = windows;
  for (std::size_t w = windows; w-- > 0;) spread(w, last);
  for (std::size_t w = 0; w < windows; ++w)
    if (burst[w]) damaged[w] = true;
  return burst;
}

}  // namespace

Found FindDamage(const float* interleaved, std::size_t frames, std::int32_t channels,
                 std::size_t window_frames, float burst_level, const Spans& suspect) {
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
  const std::vector<bool> burst =
      burst_level > 0 && !suspect.empty()
          ? FindBursts(peaks, damaged, burst_level, SuspectWindows(windows, width, suspect))
          : std::vector<bool>(windows, false);
  for (std::size_t w = 0; w < windows; ++w) {
    if (!burst[w]) continue;
    if (!found.bursts.empty() && found.bursts.back().second == w * width)
      found.bursts.back().second = window_end(w);
    else
      found.bursts.emplace_back(w * width, window_end(w));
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
