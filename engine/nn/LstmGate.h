#pragma once
// One gate of an LSTM direction, with its weights and its value at the current time step.
#include <functional>
#include <vector>

// A plain record filled by the beat-network parameter loaders; weights are input-major
// (row = input element or previous hidden unit, column = unit). The cell gate has no peephole.
struct LstmGate {
  // activation: 0 identity, 1 ReLU, 2 sigmoid, 3 tanh; another code throws std::invalid_argument.
  LstmGate(int units, int activation);

  // output = function(bias + x·input_weights + h·recurrent_weights + c ⊙ peephole), the
  // peephole term only when the gate has one.
  void Compute(const std::vector<float>& x, const std::vector<float>& h, const std::vector<float>& c);

  std::vector<float> bias;
  std::vector<std::vector<float>> recurrent_weights;
  std::vector<std::vector<float>> input_weights;
  std::vector<float> peephole;
  int units;
  std::vector<float> output;
  int activation;
  std::function<float(float)> function;
};
