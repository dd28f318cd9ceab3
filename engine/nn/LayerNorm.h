#pragma once
// Normalises each channel over all of its positions, then applies a per-channel gain and bias.
#include <vector>

#include "engine/nn/Layer.h"

// Owns copies of its gain and bias; epsilon 1e-5, no activation; channels are independent.
class LayerNorm : public Layer {
 public:
  LayerNorm(const std::vector<float>& gain, const std::vector<float>& bias);

  void ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) override;

 private:
  std::vector<float> gain_;
  std::vector<float> bias_;
  float epsilon_ = 1e-5f;
};
