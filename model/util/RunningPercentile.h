#pragma once
// A percentile of a stream of values kept in two heaps, and the grid percentile built on it
// (the level statistics of spectrograms). RunningPercentile is a value that one caller fills
// and reads; GridPercentile keeps no state and any thread may call it.
#include <vector>

struct RunningPercentile {
  explicit RunningPercentile(double fraction = 0.5) : fraction_(fraction) {}

  // Adds one value in O(log n). Afterwards lower_ holds the min(trunc(n * fraction_) + 1, n)
  // smallest of the n values added, so its largest element has rank trunc(n * fraction_).
  void Add(float value);
  // The current percentile; only valid after at least one Add.
  float Value() const { return lower_.front(); }
  bool Empty() const { return lower_.empty(); }

  double fraction_;          // 0 <= fraction_ < 1
  std::vector<float> lower_;  // max-heap of the smallest values
  std::vector<float> upper_;  // min-heap of all others
};

// The percent percentile of the cells grid[r][c] for r = 0, row_step, ... below rows and
// c = 0, column_step, ... below cols. When second_percent is not 0, *second_result receives
// the second_percent percentile estimated from the first pass's split of the values, without
// sorting again. Needs at least one sampled cell, steps >= 1 and 0 <= percent < 100.
float GridPercentile(const std::vector<std::vector<float>>& grid, int rows, int cols,
                     float percent, int row_step, int column_step, float second_percent,
                     float* second_result);
