#pragma once
// One direction of a bidirectional LSTM: four peephole gates run over a sequence.
#include <vector>

#include "engine/nn/LstmGate.h"

// A plain record; every Run starts from a zero state and overwrites `outputs`, which is
// indexed by time step whatever the direction.
struct LstmDirection {
  LstmDirection(int units, bool reverse);

  // Runs over the rows of `sequence` (one row per time step) and fills `outputs` [T][units].
  // The input projections of a block of steps are one matrix product, and each step's gate
  // activations run over all units in vector lanes (FastActivations.h); a direction whose
  // weights do not match the rows or the usual gate activations runs RunPlain instead.
  void Run(const std::vector<std::vector<float>>& sequence);
  // The same, one gate Compute at a time with libm's functions: the slow twin the batched
  // form is tested against.
  void RunPlain(const std::vector<std::vector<float>>& sequence);

  int units;
  bool reverse;
  LstmGate cell_gate;
  LstmGate input_gate;
  LstmGate forget_gate;
  LstmGate output_gate;
  std::vector<std::vector<float>> outputs;
};
