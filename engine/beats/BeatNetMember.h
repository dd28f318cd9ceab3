#pragma once
// One member of the beat-network ensemble: three bidirectional LSTM layers of 25 units and a
// softmax output layer, per frame [no beat, beat, downbeat].
#include <vector>

#include "engine/nn/BiLSTM.h"
#include "engine/nn/LinearLayer.h"

// Default-constructed with empty parameters; a member loader fills them through BiLstmLayers
// and OutputLayers. One thread at a time (the layers keep their last run's state).
class BeatNetMember {
 public:
  BeatNetMember();

  // [1][T][314] in, [1][T][3] out; each output row sums to 1.
  Tensor Forward(const Tensor& input, int threads);

  // The three recurrent layers in order, and the one output layer.
  std::vector<BiLSTM*> BiLstmLayers();
  std::vector<LinearLayer*> OutputLayers();

 private:
  int units_ = 25;
  BiLSTM layer0_;
  BiLSTM layer1_;
  BiLSTM layer2_;
  LinearLayer output_;
};
