#pragma once
// Inference-time batch normalisation folded into one scale and shift per channel.
#include <vector>

#include "engine/nn/Layer.h"

// Owns its folded values (the statistics are not kept); channels are independent.
class BatchNorm : public Layer {
 public:
  BatchNorm(const std::vector<float>& mean, const std::vector<float>& variance, const std::vector<float>& gamma,
            const std::vector<float>& beta, float epsilon);

  void ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) override;
  // The same values written over the input: no second tensor of its size.
  void RunInPlace(Tensor& tensor);

 private:
  float epsilon_;
  std::vector<float> scale_;  // gamma / sqrt(variance + epsilon)
  std::vector<float> shift_;  // beta - mean * scale
};
