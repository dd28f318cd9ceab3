#pragma once
// Bidirectional LSTM over the rows of a one-channel tensor: row t of the output is the forward
// state after step t followed by the backward state after step t.
#include "engine/nn/Layer.h"
#include "engine/nn/LstmDirection.h"

// Its directions are its working state (their outputs are emptied once copied), so one run at a
// time; its output has one channel, so Layer::Run never splits it over threads. Weights are
// filled after construction.
class BiLSTM : public Layer {
 public:
  BiLSTM(int units, int activation);

  std::vector<int> OutputShape(const std::vector<Tensor*>& inputs) override;
  void ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) override;

  LstmDirection forward_;
  LstmDirection backward_;
};
