#pragma once
// Two-dimensional max pooling per channel; padding never takes part in a maximum.
#include <vector>

#include "engine/nn/Layer.h"

// Owns its settings; channels are independent. A window wholly outside the input keeps -9e10.
class MaxPool : public Layer {
 public:
  MaxPool(const std::vector<int>& kernel, const std::vector<int>& stride, const std::vector<int>& padding,
          int activation);

  std::vector<int> OutputShape(const std::vector<Tensor*>& inputs) override;
  void ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) override;

 private:
  std::vector<int> kernel_;   // {rows, columns}
  std::vector<int> stride_;   // {rows, columns}
  std::vector<int> padding_;  // {rows, columns}
};
