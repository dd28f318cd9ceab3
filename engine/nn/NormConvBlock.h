#pragma once
// A normalisation followed by a convolution: the building block of the note network.
#include <variant>
#include <vector>

#include "engine/nn/BatchNorm.h"
#include "engine/nn/Conv.h"
#include "engine/nn/FFTConv.h"
#include "engine/nn/LayerNorm.h"

// Copied member by member: copies share the kernel and bias arrays, own their normalisation
// values and FFT state. The block's activation is its convolution's; the norm has none.
class NormConvBlock {
 public:
  // Batch-normalised convolution (fft = false) or FFT convolution (fft = true), stride 1.
  NormConvBlock(const std::vector<float>& mean, const std::vector<float>& variance, const std::vector<float>& gamma,
                const std::vector<float>& beta, const ConvKernel& kernel, const std::vector<float>& bias,
                int activation, bool same, bool fft);
  // Layer-normalised convolution, stride 1.
  NormConvBlock(const std::vector<float>& gain, const std::vector<float>& norm_bias, const ConvKernel& kernel,
                const std::vector<float>& bias, int activation, bool same);

  // Runs the normalisation, then the convolution on its result, both with `threads`.
  Tensor Forward(const std::vector<Tensor*>& inputs, int threads);
  // The same on an input the caller gives up: a batch normalisation overwrites it, and a
  // direct convolution frees it once padded, so the block holds one or two tensors of the
  // input's size fewer (the network's peak memory per thread).
  Tensor Forward(Tensor&& input, int threads);

 private:
  static constexpr float kEpsilon = 1e-5f;

  std::variant<BatchNorm, LayerNorm> norm_;
  std::variant<Conv, FFTConv> conv_;
};
