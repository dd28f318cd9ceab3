#include "engine/beats/BeatNetMember.h"

#include "engine/nn/Activation.h"

BeatNetMember::BeatNetMember()
    // Each recurrent layer passes [forward h, backward h] on unchanged, as the networks were
    // trained: a further tanh there shrinks the beat peaks and lets half-beats through.
    : layer0_(units_, kActivationIdentity),
      layer1_(units_, kActivationIdentity),
      layer2_(units_, kActivationIdentity),
      output_(kActivationSoftmax) {}

Tensor BeatNetMember::Forward(const Tensor& input, int threads) {
  Tensor x = layer0_.Run({const_cast<Tensor*>(&input)}, threads);
  x = layer1_.Run({&x}, threads);
  x = layer2_.Run({&x}, threads);
  return output_.Run({&x}, threads);
}

std::vector<BiLSTM*> BeatNetMember::BiLstmLayers() { return {&layer0_, &layer1_, &layer2_}; }

std::vector<LinearLayer*> BeatNetMember::OutputLayers() { return {&output_}; }
