/*
 * Turns the four statistics of each channel into one multiplication and one addition at
 * construction, which both run paths then apply to every value.
 */
#include "engine/nn/BatchNorm.h"

#include <cmath>

BatchNorm::BatchNorm(const std::vector<float>& mean, const std::vector<float>& variance,
                     const std::vector<float>& gamma, const std::vector<float>& beta, float epsilon)
    : Layer(0), epsilon_(epsilon) {
  scale_.resize(mean.size());
  shift_.resize(mean.size());
  for (size_t i = 0; i < mean.size(); ++i) {
    // With mean 2, variance 4, epsilon 0, gamma 3 and beta 1, s is 2, the scale 1.5 and the shift
    // -2, so an input of 4 gives 4.
    const float s = std::sqrt(variance.at(i) + epsilon);
    scale_[i] = gamma.at(i) / s;
    shift_[i] = beta.at(i) - mean[i] * gamma[i] / s;
  }
}

void BatchNorm::ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) {
  const float scale = scale_.at(channel), shift = shift_.at(channel);
  const auto& in = inputs.at(0)->data.at(channel);
  auto& out = output->data.at(channel);
  for (size_t i = 0; i < out.size(); ++i) {
    const float* src = in[i].data();
    float* dst = out[i].data();
    for (size_t j = 0; j < out[i].size(); ++j) dst[j] = src[j] * scale + shift;
  }
}

void BatchNorm::RunInPlace(Tensor& tensor) {
  // Input and output may be the same tensor because each value depends only on the one at its own
  // position.
  for (int c = 0; c < static_cast<int>(tensor.data.size()); ++c) ComputeChannel({&tensor}, c, &tensor);
}
