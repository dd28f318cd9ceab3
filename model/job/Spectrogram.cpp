/*
 * Lays out a logarithmic frequency axis and a time axis, then keeps the level statistics used to
 * display the matrix. Init builds axes and zeroed cells; once data is filled, ComputeLevels must
 * run before CompressLevel gives meaningful values. Scale keeps known levels in step with the
 * cells.
 */
#include "model/job/Spectrogram.h"

#include <cmath>

#include "model/tables/PianoKeys.h"
#include "model/util/RunningPercentile.h"

void Spectrogram::Init(double start, double stop, double bins) {
  start_time = start;
  stop_time = stop;
  times.clear();
  // The division truncates and stop itself gets no frame: 0 to 1 second in steps of 0.25 gives
  // frames at 0, 0.25, 0.5 and 0.75.
  frame_count = static_cast<int32_t>((stop - start) / time_step);
  if (frame_count <= 0) frame_count = 1;
  times.reserve(frame_count);
  for (int32_t i = 0; i < frame_count; ++i) times.push_back(start + i * time_step);
  SetFrequencyAxis(bins);
  data.assign(bin_count, std::vector<float>(frame_count, 0.0f));
}

void Spectrogram::SetFrequencyAxis(double b) {
  const double a0 = key_frequencies[0];
  const double c8 = key_frequencies[87];
  const double ratio = std::pow(c8 / a0, 1.0 / (87.0 * b));
  // Bins below A0. With b = 4 this is 2 and bin_count is 352, so A0 is bin 2, C8 is bin 350 and
  // one bin lies above it.
  const int first = static_cast<int>(b * 0.5);
  bin_count = static_cast<int32_t>(88.0 * b + 0.5);
  frequencies.clear();
  frequencies.reserve(bin_count);
  const double lowest = c8 / std::pow(ratio, first + 87.0 * b);
  for (int32_t p = 0; p < bin_count; ++p) frequencies.push_back(lowest * std::pow(ratio, p));
  bins_per_key = b;
  if (bin_count < 2) {
    // Too coarse to span the keyboard; an axis of fewer than two bins has no octave size.
    harmonic_offsets.assign(20, 0.0);
    return;
  }
  bins_per_octave = (bin_count - 1) / std::log2(frequencies.back() / frequencies.front());
  a0_position = (first + 0.5) / bin_count;
  c8_position = (87.0 * b + first + 0.5) / bin_count;
  harmonic_offsets.clear();
  harmonic_offsets.push_back(0.0);
  // Harmonic h is stored at index h - 1. At 48 bins per octave, harmonic 2 lies 48 bins up,
  // harmonic 3 about 76 and harmonic 4 96.
  for (int h = 2; h <= 20; ++h) harmonic_offsets.push_back(bins_per_octave * std::log(h) / std::log(2.0));
}

void Spectrogram::ComputeLevels() {
  if (data.empty() || data[0].empty()) {
    min_level = max_level = low_level = 0.0f;
    high_level = 1.0f;
    levels_known = true;
    return;
  }
  min_level = data[0][0];
  max_level = data[0][0];
  for (const std::vector<float>& row : data) {
    for (float value : row) {
      if (value < min_level) min_level = value;
      if (value > max_level) max_level = value;
    }
  }
  low_level = GridPercentile(data, bin_count, frame_count, low_percentile, 2, 2, high_percentile,
                             &high_level);
  if (high_level == 0.0f) {
    // A silent spectrogram: keep the display scale finite.
    high_level = 1.0f;
    // A few non-zero cells can remain when the high percentile is 0, so max_level may now exceed
    // the true maximum.
    if (max_level < 1.0f) max_level = 1.0f;
  }
  levels_known = true;
}

void Spectrogram::Clear() {
  frequencies.clear();
  times.clear();
  data.clear();
  gain = 1.0;
  levels_known = false;
}

// With levels low 1, high 5 and max 9, x = 5 becomes 3 and x = 9 becomes 5. When max_level equals
// low_level, values up to the maximum return early and never reach the division.
float Spectrogram::CompressLevel(float x) const {
  if (x <= low_level) return x;
  return low_level + (x - low_level) / (max_level - low_level) * (high_level - low_level);
}

void Spectrogram::Scale(double factor) {
  for (std::vector<float>& row : data) {
    for (float& value : row) value = static_cast<float>(value * factor);
  }
  if (levels_known) {
    min_level = static_cast<float>(min_level * factor);
    max_level = static_cast<float>(max_level * factor);
    low_level = static_cast<float>(low_level * factor);
    high_level = static_cast<float>(high_level * factor);
  }
  gain *= factor;
}
