#include "engine/nn/BiLSTM.h"

#include <algorithm>

BiLSTM::BiLSTM(int units, int activation) : Layer(activation), forward_(units, false), backward_(units, true) {}

std::vector<int> BiLSTM::OutputShape(const std::vector<Tensor*>& inputs) {
  return {1, inputs.at(0)->shape.at(1), forward_.units + backward_.units};
}

void BiLSTM::ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) {
  const auto& sequence = inputs.at(0)->data.at(channel);
  auto& rows = output->data.at(0);
  // One direction's states at a time, dropped once copied: a long song's states of every
  // direction of every layer of the eight parallel ensemble members would otherwise all be
  // held at once (about 300 MB for ten minutes).
  int column = 0;
  for (LstmDirection* direction : {&forward_, &backward_}) {
    direction->Run(sequence);
    for (size_t t = 0; t < rows.size(); ++t)
      std::copy(direction->outputs[t].begin(), direction->outputs[t].end(), rows[t].begin() + column);
    column += direction->units;
    std::vector<std::vector<float>>().swap(direction->outputs);
  }
}
