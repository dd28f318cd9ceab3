/*
 * Normalises a channel in separate passes, since the squared deviations need the finished mean,
 * and a last pass writes the output.
 */
#include "engine/nn/LayerNorm.h"

#include <cmath>

LayerNorm::LayerNorm(const std::vector<float>& gain, const std::vector<float>& bias)
    : Layer(0), gain_(gain), bias_(bias) {}

void LayerNorm::ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) {
  const Tensor& input = *inputs.at(0);
  const auto& in = input.data.at(channel);
  const float n = static_cast<float>(input.shape[1] * input.shape[2]);
  float sum = 0.0f;
  for (const auto& row : in)
    for (float x : row) sum += x;
  const float mean = sum / n;
  float squares = 0.0f;
  for (const auto& row : in)
    for (float x : row) squares += (x - mean) * (x - mean);
  // Epsilon keeps the divisor above zero: an all-zero channel gets sd of about 0.0032, and its
  // output is just the bias.
  const float sd = std::sqrt(squares / n + epsilon_);
  const float gain = gain_.at(channel) / sd, bias = bias_.at(channel);
  auto& out = output->data.at(channel);
  for (size_t i = 0; i < out.size(); ++i)
    for (size_t j = 0; j < out[i].size(); ++j) out[i][j] = gain * (in[i][j] - mean) + bias;
}
