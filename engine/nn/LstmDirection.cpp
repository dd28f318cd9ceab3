#include "engine/nn/LstmDirection.h"

#include <cmath>

#include "engine/nn/Activation.h"

LstmDirection::LstmDirection(int units_in, bool reverse_in)
    : units(units_in),
      reverse(reverse_in),
      cell_gate(units_in, kActivationTanh),
      input_gate(units_in, kActivationSigmoid),
      forget_gate(units_in, kActivationSigmoid),
      output_gate(units_in, kActivationSigmoid) {}

void LstmDirection::Run(const std::vector<std::vector<float>>& sequence) {
  const int steps = static_cast<int>(sequence.size());
  outputs.assign(steps, std::vector<float>(units, 0.0f));
  std::vector<float> h(units, 0.0f), c(units, 0.0f);
  for (int n = 0; n < steps; ++n) {
    const int t = reverse ? steps - 1 - n : n;
    const std::vector<float>& x = sequence[t];
    input_gate.Compute(x, h, c);
    forget_gate.Compute(x, h, c);
    cell_gate.Compute(x, h, c);  // no peephole: the cell state does not enter
    for (int k = 0; k < units; ++k)
      c[k] = forget_gate.output[k] * c[k] + cell_gate.output[k] * input_gate.output[k];
    output_gate.Compute(x, h, c);  // sees the new cell state
    for (int k = 0; k < units; ++k) h[k] = std::tanh(c[k]) * output_gate.output[k];
    outputs[t] = h;
  }
}
