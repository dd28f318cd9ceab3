#include "engine/audio/DroppedFrames.h"

#include <algorithm>
#include <cmath>

namespace {

// The decode's length is its tables' within a few samples of resampling, and within its
// encoder's delay, under a frame, where a decoder trims that delay only from a stream read
// unbroken (Speex's is 11 ms at 32 kHz); frames dropped are told apart from none dropped by
// half their length, at the most by this.
constexpr double kLengthTolerance = 0.02;

}  // namespace

PutBackFrames PutBackDroppedFrames(std::vector<std::int16_t>& samples, int channels, int rate,
                                   double read_seconds, double held_seconds,
                                   const std::vector<std::pair<double, double>>& dropped,
                                   const PlacedSilence& placed) {
  PutBackFrames put;
  if (dropped.empty() || channels <= 0 || rate <= 0 || held_seconds < 0) return put;
  // Those that silence placed already stands for are not put back twice. Each is looked for
  // where it lies on the timeline as decoded, before those ahead of it are put back.
  std::vector<std::pair<double, double>> missing;
  double missing_seconds = 0;
  for (const auto& [at, seconds] : dropped) {
    const double length = std::max(0.0, seconds);
    const double from = (at - missing_seconds) * rate, to = from + length * rate;
    const bool placed_already = std::any_of(placed.begin(), placed.end(), [&](const auto& stretch) {
      return double(stretch.first) < to && from < double(stretch.first + stretch.second);
    });
    if (placed_already) continue;
    missing.emplace_back(at, length);
    missing_seconds += length;
  }
  if (missing.empty()) return put;
  const double tolerance = std::min(kLengthTolerance, missing_seconds / 2);
  if (std::abs(read_seconds + missing_seconds - held_seconds) > tolerance) return put;
  // In order, each at its own time: those before it are put back already.
  for (const auto& [at, seconds] : missing) {
    const std::int64_t held_frames = std::int64_t(samples.size()) / channels;
    const std::int64_t from = std::clamp<std::int64_t>(std::llround(at * rate), 0, held_frames);
    const std::int64_t frames = std::llround(seconds * rate);
    if (frames == 0) continue;
    samples.insert(samples.begin() + std::ptrdiff_t(from * channels),
                   std::size_t(frames * channels), 0);
    if (put.first_at < 0) put.first_at = from;
    put.frames += frames;
  }
  return put;
}
