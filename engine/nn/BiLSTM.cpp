#include "engine/nn/BiLSTM.h"

#include <algorithm>

BiLSTM::BiLSTM(int units, int activation) : Layer(activation), forward_(units, false), backward_(units, true) {}

std::vector<int> BiLSTM::OutputShape(const std::vector<Tensor*>& inputs) {
  return {1, inputs.at(0)->shape.at(1), forward_.units + backward_.units};
}

void BiLSTM::ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) {
  const auto& sequence = inputs.at(0)->data.at(channel);
  forward_.Run(sequence);
  backward_.Run(sequence);
  auto& rows = output->data.at(0);
  for (size_t t = 0; t < rows.size(); ++t) {
    std::copy(forward_.outputs[t].begin(), forward_.outputs[t].end(), rows[t].begin());
    std::copy(backward_.outputs[t].begin(), backward_.outputs[t].end(), rows[t].begin() + forward_.units);
  }
}
