#pragma once
// Element-wise sum of two or more tensors, repeating the first over the channels of a wider
// block output (the residual joins of the note network).
#include "engine/nn/Layer.h"

// No settings besides the activation; the output has the last input's shape.
class Sum : public Layer {
 public:
  explicit Sum(int activation);

  std::vector<int> OutputShape(const std::vector<Tensor*>& inputs) override;
  void ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) override;
};
