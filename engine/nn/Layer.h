#pragma once
// Base class of every network layer: output shape, one output channel at a time, activation.
#include <vector>

#include "engine/nn/Tensor.h"

// A layer is used by one thread at a time, except that Run with threads > 1 computes different
// output channels of one call on several threads. Missing inputs or settings are programming
// errors and throw std::out_of_range; std::bad_alloc propagates to the caller of Run.
class Layer {
 public:
  virtual ~Layer() = default;

  // The shape of the output for these inputs; the base version copies the first input's shape.
  virtual std::vector<int> OutputShape(const std::vector<Tensor*>& inputs);
  // Writes output channel `channel` of a zero-filled tensor that already has the output shape.
  virtual void ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) = 0;

  // Computes the whole output, then applies the activation. threads >= 1; with more than one
  // thread the channels are spread over worker threads.
  Tensor Run(const std::vector<Tensor*>& inputs, int threads);
  // Applies activation_ in place; an unknown code throws std::invalid_argument.
  void ApplyActivation(Tensor& output) const;

  int activation() const { return activation_; }

 protected:
  Layer() = default;
  explicit Layer(int activation) : activation_(activation) {}

  // Layers whose channels share most of their work (the convolutions) compute all channels
  // of one single-threaded run in one batched pass here; false means "go channel by channel".
  virtual bool ComputeAllChannels(const std::vector<Tensor*>& inputs, Tensor* output);

  int activation_ = 0;
};
