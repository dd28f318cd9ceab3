#include "engine/nn/MaxPool.h"

#include <algorithm>
#include <cmath>

MaxPool::MaxPool(const std::vector<int>& kernel, const std::vector<int>& stride, const std::vector<int>& padding,
                 int activation)
    : Layer(activation), kernel_(kernel), stride_(stride), padding_(padding) {}

std::vector<int> MaxPool::OutputShape(const std::vector<Tensor*>& inputs) {
  const std::vector<int>& in = inputs.at(0)->shape;
  const double rows = (in.at(1) + 2.0 * padding_.at(0) - kernel_.at(0) + 1) / stride_.at(0);
  const double columns = (in.at(2) + 2.0 * padding_.at(1) - kernel_.at(1) + 1) / stride_.at(1);
  return {in.at(0), static_cast<int>(std::ceil(rows)), static_cast<int>(std::ceil(columns))};
}

// Per output row, the column-wise maximum over the window's rows first, then the maximum over
// each window's columns. "in > best ? in : best" keeps the current value on ties and never
// takes NaN, whatever the visiting order, and compiles to the processor's max instruction.
void MaxPool::ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) {
  const Tensor& input = *inputs.at(0);
  const auto& in = input.data.at(channel);
  const int height = input.shape[1], width = input.shape[2];
  auto& out = output->data.at(channel);
  std::vector<float> column_max(width);
  for (int i = 0; i < output->shape[1]; ++i) {
    const int top = i * stride_[0] - padding_[0];
    const int row_end = std::min(height, top + kernel_[0]);
    std::fill(column_max.begin(), column_max.end(), -9e10f);
    for (int r = std::max(top, 0); r < row_end; ++r) {
      const float* row = in[r].data();
      float* best = column_max.data();
      for (int c = 0; c < width; ++c) best[c] = row[c] > best[c] ? row[c] : best[c];
    }
    for (int j = 0; j < output->shape[2]; ++j) {
      const int left = j * stride_[1] - padding_[1];
      const int column_end = std::min(width, left + kernel_[1]);
      float best = -9e10f;
      for (int c = std::max(left, 0); c < column_end; ++c) best = column_max[c] > best ? column_max[c] : best;
      out[i][j] = best;
    }
  }
}
