#pragma once
// Direct two-dimensional convolution (cross-correlation) with stride and optional same padding.
#include <cstddef>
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

  // Run on an input the caller gives up. The batched path frees it once it is laid out padded,
  // before the output is made, so the two are never held at once; the values are Run's.
  Tensor Run(Tensor&& input, int threads);
  using Layer::Run;

 protected:
  bool ComputeAllChannels(const std::vector<Tensor*>& inputs, Tensor* output) override;

 private:
  // The batched path's padded input: each channel flat at `channel_stride` floats, rows of
  // `padded_width`, in per-thread scratch.
  struct Padded {
    const float* values = nullptr;
    std::size_t channel_stride = 0;
    int padded_width = 0;
  };
  bool Batched(const Tensor& input) const;
  Padded PadInput(const Tensor& input, int out_rows) const;
  void MultiplyPadded(const Padded& padded, Tensor* output) const;

  const ConvKernel* kernel_;
  const std::vector<float>* bias_;
  std::vector<int> dims_;  // {out channels, in channels, kernel rows, kernel columns}
  std::vector<int> stride_;
  bool same_;
  std::vector<int> padding_;
};

// {O, I, KH, KW} of a kernel, read from its nested vectors.
std::vector<int> KernelDims(const ConvKernel& kernel);
