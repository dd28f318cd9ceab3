#pragma once
// The Q-map: per cell of a coarse grid, the resonator Q for the main spectrogram, derived from
// the amplitude swings of the (scaled) preview around that cell. Busy, loud neighbourhoods get
// narrower filters (up to 40); smooth or quiet ones keep the base Q. Pure functions.
#include <cstdint>
#include <vector>

#include "model/job/Spectrogram.h"

// One swing of a magnitude row over time: a rise, its peak and the fall after it.
struct SpectralPeak {
  int32_t rise_start = -1;  // frame where the rise began
  int32_t peak = -1;        // last frame before the fall
  int32_t fall_end = -1;    // last frame of the fall
  double height = -1.0;     // row[peak] - row[fall_end]
};

// The complete swings of row in time order, heights filled in.
std::vector<SpectralPeak> FindSpectralPeaks(const std::vector<float>& row);

// Fills q_map (already laid out with the preview's bins and a coarser time step) from the
// preview: its times are taken from the preview frames they stand for, and each cell whose
// preview magnitude is at least 0.05 and that has three or more swings peaking within 0.4 s
// gets min(40, base_q + N * sum of heights / q_divisor); every other cell base_q.
void BuildQMap(const Spectrogram& preview, Spectrogram& q_map, double base_q, double q_divisor);
