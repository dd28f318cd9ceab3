/*
 * Reduces each preview row to its list of swings, then walks the coarse frames of that row and
 * turns the swings near each one into a Q. The walk relies on swings and frames both running
 * forward in time, which lets one cursor per row replace a fresh search for each cell.
 */
#include "engine/spectrogram/QMapBuilder.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr double kMaxQ = 40.0;
constexpr double kWindowSeconds = 0.4;
constexpr float kLoudEnough = 0.05f;  // preview cells below this keep the base Q

float CellQ(const std::vector<SpectralPeak>& peaks, size_t& cursor, int m, int window,
            double base_q, double q_divisor) {
  // Swings peaking too long before this cell never count for a later cell either.
  while (cursor + 1 < peaks.size() && m - peaks[cursor].peak > window) ++cursor;
  int count = 0;
  double sum = 0.0;
  for (size_t k = cursor; k < peaks.size() && std::abs(peaks[k].peak - m) <= window; ++k) {
    ++count;
    sum += peaks[k].height;
  }
  if (count < 3) return static_cast<float>(base_q);
  // With base 5 and divisor 15, three swings whose heights sum to 2.0 give 3 * 2.0 / 15 + 5 = 5.4.
  return static_cast<float>(std::min(kMaxQ, count * sum / q_divisor + base_q));
}

}  // namespace

// Equal neighbours change nothing, so a flat top peaks at its last frame. The row 0, 2, 2, 1, 0, 3
// gives one swing (rise 0, peak 2, fall end 4, height 2); the final rise has no fall and is
// dropped.
std::vector<SpectralPeak> FindSpectralPeaks(const std::vector<float>& row) {
  std::vector<SpectralPeak> peaks;
  SpectralPeak current;
  for (size_t i = 1; i < row.size(); ++i) {
    const int32_t previous = static_cast<int32_t>(i - 1);
    if (row[i] > row[i - 1]) {
      if (current.rise_start < 0) {
        current.rise_start = previous;
      } else if (current.fall_end >= 0) {
        peaks.push_back(current);
        current = SpectralPeak();
        current.rise_start = previous;
      }
    } else if (row[i] < row[i - 1] && current.rise_start >= 0) {
      if (current.peak < 0) current.peak = previous;
      current.fall_end = static_cast<int32_t>(i);
    }
  }
  if (current.rise_start >= 0 && current.fall_end >= 0) peaks.push_back(current);
  for (SpectralPeak& peak : peaks) peak.height = row[peak.peak] - row[peak.fall_end];
  return peaks;
}

void BuildQMap(const Spectrogram& preview, Spectrogram& q_map, double base_q, double q_divisor) {
  const int preview_frames = preview.frame_count;
  // Adding 0.5 rounds to the nearest frame count: steps of 0.1 s and 0.005 s give a stride of 20
  // and a window of 80.
  const int stride = static_cast<int>(q_map.time_step / preview.time_step + 0.5);
  const int window = static_cast<int>(kWindowSeconds / preview.time_step + 0.5);
  for (int l = 0; l < q_map.frame_count; ++l) {
    const int m = std::min(l * stride, preview_frames - 1);
    q_map.times[l] = preview.times[m];
  }
  const int bins = std::min(q_map.bin_count, preview.bin_count);
  for (int b = 0; b < bins; ++b) {
    const std::vector<float>& row = preview.data[b];
    std::vector<float>& q_row = q_map.data[b];
    const std::vector<SpectralPeak> peaks = FindSpectralPeaks(row);
    size_t cursor = 0;
    for (int l = 0; l < q_map.frame_count; ++l) {
      const int m = std::min(l * stride, preview_frames - 1);
      const bool loud = row[m] >= kLoudEnough;  // false for NaN
      // Quiet cells leave the cursor behind; the next loud cell catches it up.
      q_row[l] = peaks.size() >= 3 && loud ? CellQ(peaks, cursor, m, window, base_q, q_divisor)
                                           : static_cast<float>(base_q);
    }
  }
}
