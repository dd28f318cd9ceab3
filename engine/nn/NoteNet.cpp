/*
 * Builds the note network from checked parameters and runs it as a fixed chain. Two blocks and a
 * pooling lead to a first residual join, a second pooling follows, then four residual stages of
 * two blocks each. A last sigmoid block and a slice give the result. Tensors are moved from block
 * to block to save memory, so any value needed again as a shortcut is copied first.
 */
#include "engine/nn/NoteNet.h"

#include <stdexcept>
#include <utility>

#include "engine/nn/Activation.h"

namespace {
// Returns its argument so that it can sit inside the first member initialiser: block1_ is declared
// first, so a missing array throws here before a block dereferences its null pointer.
const NoteNetParameters& Checked(const NoteNetParameters& parameters) {
  const std::string problem = CheckNoteNetParameters(parameters);
  if (!problem.empty()) throw std::invalid_argument(problem);
  return parameters;
}
}  // namespace

// `group` counts from 1, while the groups array counts from 0.
NormConvBlock NoteNet::BatchBlock(const NoteNetParameters& parameters, int group, int activation, bool fft) {
  const NoteNetGroup& g = parameters.groups.at(group - 1);
  return NormConvBlock(*g.mean, *g.var, *g.gamma, *g.beta, *g.kernel, *g.bias, activation, true, fft);
}

NormConvBlock NoteNet::LayerNormBlock(const NoteNetParameters& parameters) {
  const NoteNetGroup& g = parameters.groups[0];
  return NormConvBlock(*g.ln_gain, *g.ln_bias, *g.kernel, *g.bias, kActivationRelu, true);
}

// Each axis is {step, stop, start}: channel 0 only, all rows, then the inner columns. With 720,
// 12, 7, 7 the columns run from 7 * 3 = 21 up to (60 - 7) * 3 = 159, which keeps 138 of the 180.
Slice NoteNet::OutputSlice(int frames, int unit, int context_before, int context_after) {
  // One context unit is 3 output columns: the two poolings shrink time by 4.
  return Slice({{1, 1, 0}, {1, -1, 0}, {1, (frames / unit - context_after) * 3, context_before * 3}});
}

// The second block of each residual pair has no activation of its own, because the ReLU belongs
// after the shortcut is added and is given to the Sum.
NoteNet::NoteNet(const NoteNetParameters& parameters, int frames, int unit, int context_before, int context_after)
    : block1_(LayerNormBlock(Checked(parameters))),
      block2_(BatchBlock(parameters, 2, kActivationRelu, false)),
      pool1_({3, 3}, {2, 2}, {1, 1}, kActivationIdentity),
      block3_(BatchBlock(parameters, 3, kActivationRelu, false)),
      block4_(BatchBlock(parameters, 4, kActivationIdentity, false)),
      sum1_(kActivationRelu),
      pool2_({2, 2}, {2, 2}, {0, 0}, kActivationIdentity),
      block5_(BatchBlock(parameters, 5, kActivationRelu, false)),
      block6_(BatchBlock(parameters, 6, kActivationIdentity, false)),
      sum2_(kActivationRelu),
      block7_(BatchBlock(parameters, 7, kActivationRelu, true)),
      block8_(BatchBlock(parameters, 8, kActivationIdentity, false)),
      sum3_(kActivationRelu),
      block9_(BatchBlock(parameters, 9, kActivationRelu, true)),
      block10_(BatchBlock(parameters, 10, kActivationIdentity, false)),
      sum4_(kActivationRelu),
      block11_(BatchBlock(parameters, 11, kActivationRelu, true)),
      block12_(BatchBlock(parameters, 12, kActivationIdentity, false)),
      sum5_(kActivationRelu),
      block13_(BatchBlock(parameters, 13, kActivationSigmoid, false)),
      slice_(OutputSlice(frames, unit, context_before, context_after)) {}

// The caller's input goes through the pointer overload, not the consuming one.
Tensor NoteNet::Forward(const Tensor* input, int threads) {
  Tensor x = block1_.Forward({const_cast<Tensor*>(input)}, threads);
  x = block2_.Forward(std::move(x), threads);
  x = pool1_.Run({&x}, threads);
  // This must be a copy, since block3_ consumes `x` on the next line.
  Tensor s = x;
  x = block3_.Forward(std::move(x), threads);
  x = block4_.Forward(std::move(x), threads);
  // The 25-channel shortcut is repeated over the 50 channels of the block output.
  x = sum1_.Run({&s, &x}, threads);
  x = pool2_.Run({&x}, threads);
  s = x;
  struct Stage {
    NormConvBlock& along_rows;
    NormConvBlock& along_columns;
    Sum& join;
  };
  // The stages hold references, so the member blocks themselves run and keep their state between
  // calls.
  Stage stages[] = {{block5_, block6_, sum2_},
                    {block7_, block8_, sum3_},
                    {block9_, block10_, sum4_},
                    {block11_, block12_, sum5_}};
  for (Stage& stage : stages) {
    x = stage.along_rows.Forward(std::move(x), threads);
    x = stage.along_columns.Forward(std::move(x), threads);
    // The shortcut goes first because Sum repeats its first input and takes the output shape from
    // its last.
    x = stage.join.Run({&s, &x}, threads);
    s = x;
  }
  x = block13_.Forward(std::move(x), threads);
  return slice_.Run({&x}, threads);
}
