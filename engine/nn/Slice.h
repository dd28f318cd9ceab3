#pragma once
// Strided cropping on all three tensor axes.
#include <vector>

#include "engine/nn/Layer.h"

// One axis of a slice: every step-th index from start up to stop (exclusive; -1 = the axis size).
struct SliceAxis {
  int step = 1;
  int stop = -1;
  int start = 0;
};

// Owns its axes (channel, row, column); fewer than three throws std::out_of_range on use.
class Slice : public Layer {
 public:
  explicit Slice(const std::vector<SliceAxis>& axes);

  std::vector<int> OutputShape(const std::vector<Tensor*>& inputs) override;
  void ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) override;

 private:
  std::vector<SliceAxis> axes_;
};
