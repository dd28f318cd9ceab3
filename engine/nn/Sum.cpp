/*
 * Adds the inputs channel by channel into the output, reusing the first input's channels
 * cyclically when the channel counts differ. The activation is only handed to Layer and is not
 * applied in ComputeChannel.
 */
#include "engine/nn/Sum.h"

#include <algorithm>

namespace {
void AddChannel(const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out) {
  for (size_t i = 0; i < in.size() && i < out.size(); ++i) {
    const float* src = in[i].data();
    float* dst = out[i].data();
    // Only the extent common to both rows is added; elements beyond it keep their value.
    const size_t n = std::min(in[i].size(), out[i].size());
    for (size_t j = 0; j < n; ++j) dst[j] += src[j];
  }
}
}  // namespace

Sum::Sum(int activation) : Layer(activation) {}

std::vector<int> Sum::OutputShape(const std::vector<Tensor*>& inputs) { return inputs.at(inputs.size() - 1)->shape; }

void Sum::ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) {
  const int last_channels = inputs.at(inputs.size() - 1)->shape[0];
  int repeat = 1;
  // A 25-channel shortcut beside a 50-channel output gives repeat = 2, so output channel 30 takes
  // shortcut channel 30 % 25 = 5.
  for (const Tensor* input : inputs)
    if (input->shape[0] != last_channels) repeat = inputs.at(1)->shape[0] / inputs.at(0)->shape[0];
  if (repeat < 1) return;
  auto& out = output->data.at(channel);
  const int first_channels = inputs[0]->shape[0];
  // AddChannel accumulates, so the channel holds the plain sum only if it was zero on entry.
  if (channel < repeat * first_channels) AddChannel(inputs[0]->data[channel % first_channels], out);
  for (size_t k = 1; k < inputs.size(); ++k)
    if (channel < inputs[k]->shape[0]) AddChannel(inputs[k]->data[channel], out);
}
