#pragma once
// Direct two-dimensional convolution (cross-correlation) with stride and optional same padding.
#include <vector>

#include "engine/nn/Layer.h"

// Refers to a kernel [out][in][row][column] and a bias [out] owned elsewhere (the program-wide
// network parameters); copies share them. The kernel must be sized at construction and filled
// before the first run. A single-threaded stride-1 run goes through one batched matrix product
// per block of output positions; ComputeChannel is the plain per-channel form.
class Conv : public Layer {
 public:
  Conv(const ConvKernel& kernel, const std::vector<float>& bias, int activation, bool same,
       const std::vector<int>& stride);

  std::vector<int> OutputShape(const std::vector<Tensor*>& inputs) override;
  void ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) override;

 protected:
  bool ComputeAllChannels(const std::vector<Tensor*>& inputs, Tensor* output) override;

 private:
  const ConvKernel* kernel_;
  const std::vector<float>* bias_;
  std::vector<int> dims_;  // {out channels, in channels, kernel rows, kernel columns}
  std::vector<int> stride_;
  bool same_;
  std::vector<int> padding_;
};

// {O, I, KH, KW} of a kernel, read from its nested vectors.
std::vector<int> KernelDims(const ConvKernel& kernel);
