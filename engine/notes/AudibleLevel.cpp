/*
 * Decides whether a recording has any audible sound around a given time. The constructor turns the
 * samples into one level per short block and derives a floor from the recording's own loud
 * passages. Audible then looks for a block at or above that floor near the time, and
 * DropInaudibleDetections removes the notes that have none.
 */
#include "engine/notes/AudibleLevel.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kBlockSeconds = 0.01;
constexpr double kBeforeSeconds = 0.05;  // the onset column may sit a frame or two late
constexpr double kAfterSeconds = 0.10;   // a soft attack takes a while to rise
constexpr double kAbsoluteFloorDb = -86.0;
constexpr double kRelativeRangeDb = 60.0;
constexpr double kLoudPercentile = 0.95;
}  // namespace

AudibleLevel::AudibleLevel(const std::vector<float>& mono, double sample_rate, double start_time)
    : start_time_(start_time) {
  // At 44100 Hz a block is 441 samples. The minimum of 1 keeps the division below valid, and
  // samples after the last whole block are ignored.
  const std::size_t block = std::size_t(std::max(1.0, std::round(sample_rate * kBlockSeconds)));
  const std::size_t count = mono.size() / block;
  if (count == 0 || !(sample_rate > 0.0)) return;
  block_db_.resize(count);
  constexpr double kFullScale = 32768.0;
  for (std::size_t b = 0; b < count; ++b) {
    double sum = 0.0;
    for (std::size_t i = b * block; i < (b + 1) * block; ++i) sum += double(mono[i]) * mono[i];
    const double mean = sum / double(block) / (kFullScale * kFullScale);
    // The lower limit gives digital silence a level of -200 dB instead of the logarithm of zero.
    block_db_[b] = float(10.0 * std::log10(std::max(mean, 1e-20)));
  }
  // Selection reorders its data, so it works on a copy; block_db_ must stay in time order for
  // Audible.
  std::vector<float> sorted = block_db_;
  const std::size_t at = std::min(count - 1, std::size_t(kLoudPercentile * double(count)));
  std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(at), sorted.end());
  // A loud level of -20 dB puts the floor at -80 dB; one of -40 dB would give -100, so the
  // absolute floor of -86 applies.
  floor_db_ = std::max(kAbsoluteFloorDb, double(sorted[at]) - kRelativeRangeDb);
}

bool AudibleLevel::Audible(double time) const {
  // With no levels to judge by, every time counts as audible, so no detection is dropped.
  if (block_db_.empty()) return true;
  const double from = (time - start_time_ - kBeforeSeconds) / kBlockSeconds;
  const double to = (time - start_time_ + kAfterSeconds) / kBlockSeconds;
  const long last = long(block_db_.size()) - 1;
  // Clamping makes a time outside the recording use its first or last block. One second after the
  // start, the window covers roughly blocks 95 to 110.
  const long first_block = std::clamp(long(std::floor(from)), 0L, last);
  const long last_block = std::clamp(long(std::floor(to)), 0L, last);
  for (long b = first_block; b <= last_block; ++b)
    if (block_db_[std::size_t(b)] >= floor_db_) return true;
  return false;
}

void DropInaudibleDetections(const AudibleLevel& level, std::vector<Note>& detections) {
  // The notes that remain keep their order.
  detections.erase(std::remove_if(detections.begin(), detections.end(),
                                  [&](const Note& note) { return !level.Audible(note.start_time); }),
                   detections.end());
}
