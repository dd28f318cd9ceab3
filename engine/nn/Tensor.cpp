/*
 * Creates, clears and resizes the nested vectors behind a tensor, keeping `shape` and `data` in
 * step. Shapes are checked before they size any vector; zero sizes are allowed and give empty
 * axes.
 */
#include "engine/nn/Tensor.h"

#include <algorithm>
#include <stdexcept>

namespace {
void CheckShape(const std::vector<int>& shape) {
  if (shape.size() != 3 || shape[0] < 0 || shape[1] < 0 || shape[2] < 0)
    throw std::out_of_range("Tensor shape must have three non-negative sizes");
}
}  // namespace

Tensor::Tensor(const std::vector<int>& shape_in) : shape(shape_in) {
  CheckShape(shape);
  data.assign(shape[0], std::vector<std::vector<float>>(shape[1], std::vector<float>(shape[2], 0.0f)));
}

void Tensor::Zero() {
  for (auto& channel : data)
    for (auto& row : channel) std::fill(row.begin(), row.end(), 0.0f);
}

void Tensor::Reshape(const std::vector<int>& new_shape) {
  // The check comes before any change, so a rejected shape leaves the tensor as it was.
  CheckShape(new_shape);
  shape = new_shape;
  data.resize(shape[0]);
  // Channels just added are still empty here, so the loop gives them their rows and columns while
  // it trims or extends the old ones.
  for (auto& channel : data) {
    channel.resize(shape[1]);
    for (auto& row : channel) row.resize(shape[2], 0.0f);
  }
}

ConvKernel MakeConvKernel(int out_channels, int in_channels, int rows, int columns) {
  return ConvKernel(out_channels,
                    std::vector<std::vector<std::vector<float>>>(
                        in_channels, std::vector<std::vector<float>>(rows, std::vector<float>(columns, 0.0f))));
}
