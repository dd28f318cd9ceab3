#pragma once
// A dense layer applied to every row of a one-channel tensor.
#include <vector>

#include "engine/nn/Layer.h"

// Weights [input element][output element] and bias [output element] are empty after
// construction and filled by the beat-network parameter loaders before the first run.
class LinearLayer : public Layer {
 public:
  explicit LinearLayer(int activation);

  std::vector<int> OutputShape(const std::vector<Tensor*>& inputs) override;
  void ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) override;

  std::vector<std::vector<float>> weights_;
  std::vector<float> bias_;
};
