/*
 * Chains a normalisation and a convolution, each held in a variant whose alternative is fixed by
 * the constructor used. The general Forward visits both variants in turn and leaves ownership of
 * the inputs with the caller. The rvalue Forward takes the cheaper path when the norm is a
 * BatchNorm, reusing the input's storage instead of making a second tensor.
 */
#include "engine/nn/NormConvBlock.h"

#include <utility>

namespace {
std::variant<Conv, FFTConv> MakeConv(const ConvKernel& kernel, const std::vector<float>& bias, int activation,
                                     bool same, bool fft) {
  if (fft) return FFTConv(kernel, bias, activation, same);
  return Conv(kernel, bias, activation, same, {1, 1});
}
}  // namespace

NormConvBlock::NormConvBlock(const std::vector<float>& mean, const std::vector<float>& variance,
                             const std::vector<float>& gamma, const std::vector<float>& beta,
                             const ConvKernel& kernel, const std::vector<float>& bias, int activation, bool same,
                             bool fft)
    : norm_(BatchNorm(mean, variance, gamma, beta, kEpsilon)), conv_(MakeConv(kernel, bias, activation, same, fft)) {}

NormConvBlock::NormConvBlock(const std::vector<float>& gain, const std::vector<float>& norm_bias,
                             const ConvKernel& kernel, const std::vector<float>& bias, int activation, bool same)
    : norm_(LayerNorm(gain, norm_bias)), conv_(Conv(kernel, bias, activation, same, {1, 1})) {}

Tensor NormConvBlock::Forward(const std::vector<Tensor*>& inputs, int threads) {
  Tensor normalised = std::visit([&](auto& norm) { return norm.Run(inputs, threads); }, norm_);
  return std::visit([&](auto& conv) { return conv.Run({&normalised}, threads); }, conv_);
}

Tensor NormConvBlock::Forward(Tensor&& input, int threads) {
  BatchNorm* batch = std::get_if<BatchNorm>(&norm_);
  // Only BatchNorm has an in-place path here, so a layer norm goes to the other overload; naming
  // the vector type selects it.
  if (batch == nullptr) return Forward(std::vector<Tensor*>{&input}, threads);
  Tensor normalised = std::move(input);
  batch->RunInPlace(normalised);
  // The direct convolution takes the tensor itself, while the FFT convolution gets a pointer, so
  // `normalised` then stays allocated until its run ends.
  if (Conv* conv = std::get_if<Conv>(&conv_)) return conv->Run(std::move(normalised), threads);
  return std::get<FFTConv>(conv_).Run({&normalised}, threads);
}
