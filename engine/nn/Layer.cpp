#include "engine/nn/Layer.h"

#include <cmath>
#include <new>
#include <stdexcept>
#include <string>

#include "engine/workers/RunMultithread.h"
#include "engine/nn/Activation.h"

namespace {
template <typename F>
void ForEachElement(Tensor& t, F f) {
  for (auto& channel : t.data)
    for (auto& row : channel)
      for (float& x : row) x = f(x);
}
}  // namespace

std::vector<int> Layer::OutputShape(const std::vector<Tensor*>& inputs) {
  return inputs.at(0)->shape;
}

bool Layer::ComputeAllChannels(const std::vector<Tensor*>&, Tensor*) { return false; }

Tensor Layer::Run(const std::vector<Tensor*>& inputs, int threads) {
  const std::vector<int> shape = OutputShape(inputs);
  Tensor output(shape);
  const int channels = shape[0];
  if (channels == 1 || threads == 1) {
    if (!ComputeAllChannels(inputs, &output))
      for (int c = 0; c < channels; ++c) ComputeChannel(inputs, c, &output);
  } else {
    // The pool's signals stay blocked: a channel that runs out of memory ends its worker
    // without a report, and the other workers compute the remaining channels.
    RunMultithread pool(channels, threads,
                        [&](int channel, int) { ComputeChannel(inputs, channel, &output); });
    pool.blockSignals(true);
    pool.Run();
  }
  ApplyActivation(output);
  return output;
}

void Layer::ApplyActivation(Tensor& output) const {
  // The element-wise cases are written out instead of going through MakeActivationFunction:
  // a std::function call per element would cost more than the convolutions' bias pass.
  switch (activation_) {
    case kActivationIdentity:
      return;
    case kActivationRelu:
      ForEachElement(output, [](float x) { return 0.0f > x ? 0.0f : x; });
      return;
    case kActivationSigmoid:
      ForEachElement(output, [](float x) { return 1.0f / (std::exp(-x) + 1.0f); });
      return;
    case kActivationTanh:
      ForEachElement(output, [](float x) { return std::tanh(x); });
      return;
    case kActivationSoftmax:
      for (auto& channel : output.data)
        for (auto& row : channel) {
          std::vector<float> result;
          SoftmaxRow(row, result);
          row.swap(result);
        }
      return;
    default:
      throw std::invalid_argument("Unknown activation code " + std::to_string(activation_));
  }
}
