/*
 * Computes one gate's value for a time step: the input projection is built in `output`, then the
 * recurrent and peephole sums join it inside the activation chosen at construction.
 */
#include "engine/nn/LstmGate.h"

#include "engine/nn/Activation.h"

LstmGate::LstmGate(int units_in, int activation_in)
    : units(units_in), activation(activation_in), function(MakeActivationFunction(activation_in)) {}

void LstmGate::Compute(const std::vector<float>& x, const std::vector<float>& h, const std::vector<float>& c) {
  output.resize(units);
  BiasedMatrixVectorProduct(x, input_weights, bias, output);
  std::vector<float> recurrent(units, 0.0f);
  MatrixVectorProduct(h, recurrent_weights, recurrent);
  for (int i = 0; i < units; ++i) {
    // Without a peephole `c` is never read, so it may then be empty.
    const float peep = peephole.empty() ? 0.0f : c.at(i) * peephole[i];
    output[i] = function(output[i] + recurrent.at(i) + peep);
  }
}
