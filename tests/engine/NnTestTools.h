/*
 * Fills tensors, kernels and vectors with random values and measures how far two tensors lie
 * apart. The caller's generator is passed by reference and moves on with the draws, so a seed
 * repeats its values only if the calls keep their order and sizes.
 */
#pragma once
// Random tensors and kernels for the layer tests.
#include <random>

#include "engine/nn/Tensor.h"

inline Tensor RandomTensor(std::mt19937& rng, int channels, int rows, int columns) {
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  Tensor t({channels, rows, columns});
  for (auto& channel : t.data)
    for (auto& row : channel)
      for (float& x : row) x = value(rng);
  return t;
}

inline ConvKernel RandomKernel(std::mt19937& rng, int out, int in, int rows, int columns) {
  std::normal_distribution<float> value(0.0f, 0.3f);
  ConvKernel kernel = MakeConvKernel(out, in, rows, columns);
  for (auto& a : kernel)
    for (auto& b : a)
      for (auto& c : b)
        for (float& x : c) x = value(rng);
  return kernel;
}

inline std::vector<float> RandomVector(std::mt19937& rng, int length, float low, float high) {
  std::uniform_real_distribution<float> value(low, high);
  std::vector<float> v(length);
  for (float& x : v) x = value(rng);
  return v;
}

// Walks the shape of a; the at() calls throw if b is smaller somewhere. An empty a gives 0.
inline float MaxAbsDifference(const Tensor& a, const Tensor& b) {
  float worst = 0.0f;
  for (size_t c = 0; c < a.data.size(); ++c)
    for (size_t i = 0; i < a.data[c].size(); ++i)
      for (size_t j = 0; j < a.data[c][i].size(); ++j)
        worst = std::max(worst, std::abs(a.data[c][i][j] - b.data.at(c).at(i).at(j)));
  return worst;
}
