/*
 * Keeps a percentile up to date by splitting the values into two heaps, with no element of lower_
 * above any in upper_, so the answer is at the top of lower_. Add places a value by that top, then
 * restores the sizes LowerTarget asks for. GridPercentile feeds sampled cells through one such
 * split and refines one half of it for a second percentile.
 */
#include "model/util/RunningPercentile.h"

#include <algorithm>
#include <functional>

namespace {

size_t LowerTarget(size_t n, double fraction) {
  const size_t rank = static_cast<size_t>(static_cast<double>(n) * fraction);
  // For n = 10 and fraction 0.5 the rank is 5, so lower_ holds 6 values. The cap matters at
  // fraction 1, which equal percents give in GridPercentile's second pass.
  return std::min(rank + 1, n);
}

}  // namespace

void RunningPercentile::Add(float value) {
  if (lower_.empty() || value <= lower_.front()) {
    lower_.push_back(value);
    std::push_heap(lower_.begin(), lower_.end());
  } else {
    upper_.push_back(value);
    std::push_heap(upper_.begin(), upper_.end(), std::greater<float>());
  }
  // One more value raises the target by at most one, so moving a single element is enough.
  const size_t target = LowerTarget(lower_.size() + upper_.size(), fraction_);
  if (lower_.size() > target) {
    std::pop_heap(lower_.begin(), lower_.end());
    upper_.push_back(lower_.back());
    lower_.pop_back();
    std::push_heap(upper_.begin(), upper_.end(), std::greater<float>());
  } else if (lower_.size() < target) {
    std::pop_heap(upper_.begin(), upper_.end(), std::greater<float>());
    lower_.push_back(upper_.back());
    upper_.pop_back();
    std::push_heap(lower_.begin(), lower_.end());
  }
}

float GridPercentile(const std::vector<std::vector<float>>& grid, int rows, int cols,
                     float percent, int row_step, int column_step, float second_percent,
                     float* second_result) {
  const double fraction = static_cast<double>(percent) / 100.0;
  RunningPercentile first(fraction);
  for (int r = 0; r < rows; r += row_step) {
    const std::vector<float>& row = grid[r];
    for (int c = 0; c < cols; c += column_step) first.Add(row[c]);
  }
  if (second_percent != 0.0f && second_result != nullptr) {
    // The second percentile reuses the first pass's split: above p it is the matching rank
    // among the values above the first percentile, below p among those at or below it.
    const bool above = second_percent > percent;
    // From 50, a second percent of 75 becomes 0.5 of the upper half, and 20 becomes 0.4 of the
    // lower.
    const double second_fraction = above ? (second_percent / 100.0 - fraction) / (1.0 - fraction)
                                         : static_cast<double>(second_percent) / percent;
    const std::vector<float>& source = above ? first.upper_ : first.lower_;
    RunningPercentile second(second_fraction);
    for (float value : source) second.Add(value);
    *second_result = second.Empty() ? first.Value() : second.Value();
  }
  return first.Value();
}
