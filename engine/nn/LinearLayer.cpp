/*
 * Multiplies every input row by the weight matrix and adds the bias, whose length sets the output
 * width.
 */
#include "engine/nn/LinearLayer.h"

#include <cstddef>

LinearLayer::LinearLayer(int activation) : Layer(activation) {}

std::vector<int> LinearLayer::OutputShape(const std::vector<Tensor*>& inputs) {
  return {1, inputs.at(0)->shape.at(1), static_cast<int>(bias_.size())};
}

void LinearLayer::ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) {
  const auto& in = inputs.at(0)->data.at(channel);
  auto& out = output->data.at(channel);
  for (size_t i = 0; i < out.size(); ++i)
    for (size_t j = 0; j < bias_.size(); ++j) {
      float y = bias_[j];
      // An input row longer than weights_ throws here; a shorter one leaves the remaining weights
      // unused.
      for (size_t k = 0; k < in[i].size(); ++k) y += weights_.at(k)[j] * in[i][k];
      out[i][j] = y;
    }
}
