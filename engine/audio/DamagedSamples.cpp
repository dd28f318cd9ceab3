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

// A span [first, end) of frames, and whether the stream's evidence there is firm (a frame no
// encoder writes) or what a loud hit shows too (a gain leap, a lone burst's shape).
struct Evidence {
  std::int64_t first, end;
  bool firm;
};

// For each window that a suspect span reaches (kSuspectMarginWindows either side included),
// the loudest window within kFlankWindows outside it, spans that touch taken as one; -1 where
// none reaches. A damaged frame stands far above the music on both sides of it, where a loud
// moment of the music's own rises and falls with its neighbours. firm says which windows a
// firm span reaches.
std::vector<float> FlankLevels(const std::vector<float>& peaks, std::size_t width,
                               const std::vector<Evidence>& suspect, std::vector<bool>& firm) {
  const std::size_t windows = peaks.size();
  struct Reach {
    std::size_t from, to;  // by window, [from, to)
    bool firm;
    bool operator<(const Reach& o) const { return from < o.from; }
  };
  std::vector<Reach> reached;
  for (const Evidence& e : suspect) {
    if (e.end <= e.first || e.end <= 0) continue;
    const std::size_t from = std::size_t(std::max<std::int64_t>(0, e.first)) / width;
    const std::size_t to = std::size_t(e.end - 1) / width + 1 + kSuspectMarginWindows;
    reached.push_back({from > kSuspectMarginWindows ? from - kSuspectMarginWindows : 0,
                       std::min(to, windows), e.firm});
  }
  std::sort(reached.begin(), reached.end());
  std::vector<float> flank(windows, -1.0f);
  firm.assign(windows, false);
  for (std::size_t i = 0; i < reached.size();) {
    auto [from, to, is_firm] = reached[i];
    for (++i; i < reached.size() && reached[i].from <= to; ++i) {
      to = std::max(to, reached[i].to);
      is_firm = is_firm || reached[i].firm;
    }
    float loudest = 0;
    for (std::size_t w = from > kFlankWindows ? from - kFlankWindows : 0; w < from; ++w)
      loudest = std::max(loudest, peaks[w]);
    for (std::size_t w = to; w < std::min(windows, to + kFlankWindows); ++w)
      loudest = std::max(loudest, peaks[w]);
    for (std::size_t w = from; w < to; ++w) {
      flank[w] = loudest;
      firm[w] = is_firm;
    }
  }
  return flank;
}

// What a burst that only weak evidence reaches must pass: kHitRatio times the song's loud
// moments (runs of windows kBurstRatio times above its level), the loudest kLoudMomentsSetAside of them set aside, as
// a few damaged frames may be; kClippedHitLevel where the song has no more loud moments than
// that, so that a take's one hit keeps its level.
float HitLevel(const std::vector<float>& peaks, const std::vector<bool>& damaged, float song) {
  std::vector<float> moments;
  float loudest = 0;
  for (std::size_t w = 0; w <= peaks.size(); ++w) {
    if (w < peaks.size() && !damaged[w] && peaks[w] > kBurstRatio * song) {
      loudest = std::max(loudest, peaks[w]);
    } else if (loudest > 0) {
      moments.push_back(loudest);
      loudest = 0;
    }
  }
  if (moments.size() <= kLoudMomentsSetAside) return kClippedHitLevel;
  std::nth_element(moments.begin(), moments.begin() + std::ptrdiff_t(kLoudMomentsSetAside),
                   moments.end(), std::greater<float>());
  return kHitRatio * moments[kLoudMomentsSetAside];
}

// Marks the bursts in damaged and gives their windows, each with the windows about it that
// stand above the song's level, none more than kRunGapWindows from the next: a damaged frame's
// noise goes on, louder and quieter, until the decoder finds its step again. Only windows the
// stream's evidence reaches can be bursts, and only where they stand kBurstRatio times above
// the music on both sides of that evidence's span; where that evidence is weak, only past
// what the song's own hits reach (HitLevel).
std::vector<bool> FindBursts(const std::vector<float>& peaks, std::vector<bool>& damaged,
                             float burst_level, const std::vector<float>& flank,
                             const std::vector<bool>& firm) {
  const std::size_t windows = peaks.size();
  std::vector<bool> burst(windows, false);
  const float song = SongLevel(peaks, damaged);
  const float past = std::max(burst_level, kBurstRatio * song);
  const float hits = HitLevel(peaks, damaged, song);
  // Past kAbsurdLevel too: damaged already, and silenced here.
  for (std::size_t w = 0; w < windows; ++w)
    burst[w] = flank[w] >= 0 && peaks[w] > std::max(past, kBurstRatio * flank[w]) &&
               (firm[w] || peaks[w] > hits);
  const auto spread = [&](std::size_t w, std::size_t& last) {
    if (burst[w]) {
      last = w;
    } else if (last < windows && (w > last ? w - last : last - w) <= kRunGapWindows &&
               flank[w] >= 0 && peaks[w] > song) {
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

// The spans of the stream's evidence, firm and weak, with a weak span for each lone burst of
// a lossy decode (kLoneBurstLevel).
std::vector<Evidence> AllEvidence(const std::vector<float>& peaks, std::size_t width,
                                  const Spans& firm, const Spans& weak, bool lone_bursts) {
  std::vector<Evidence> all;
  for (const auto& [first, end] : firm) all.push_back({first, end, true});
  for (const auto& [first, end] : weak) all.push_back({first, end, false});
  for (std::size_t w = 0; lone_bursts && w < peaks.size();) {
    if (peaks[w] <= kLoneBurstLevel) {
      ++w;
      continue;
    }
    std::size_t end = w;
    while (end < peaks.size() && peaks[end] > kLoneBurstLevel) ++end;
    if (end - w <= kLoneBurstWindows)
      all.push_back({std::int64_t(w * width), std::int64_t(end * width), false});
    w = end;
  }
  return all;
}

}  // namespace

Found FindDamage(const float* interleaved, std::size_t frames, std::int32_t channels,
                 std::size_t window_frames, float burst_level, const Spans& suspect,
                 const Spans& gain_leaps) {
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
  const std::vector<Evidence> evidence =
      AllEvidence(peaks, width, suspect, gain_leaps, burst_level > 0);
  std::vector<bool> firm;
  const std::vector<bool> burst =
      burst_level > 0 && !evidence.empty()
          ? FindBursts(peaks, damaged, burst_level, FlankLevels(peaks, width, evidence, firm), firm)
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
