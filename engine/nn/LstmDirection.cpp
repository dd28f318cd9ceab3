/*
 * Runs a recurrent layer over a sequence in one direction and leaves the hidden state of each step
 * in outputs, at the index of its input step even when reversed. Run packs the weights of the four
 * gates side by side, so that the input projections of a block of steps are one matrix product;
 * the recurrent part goes step by step, since it needs the previous hidden state. Gates or inputs
 * of unexpected shape or activation go to RunPlain, which calls each gate's Compute. Both start
 * from zero states, so nothing carries over between calls.
 */
#include "engine/nn/LstmDirection.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/nn/Activation.h"
#include "engine/nn/DenseKernels.h"
#include "engine/nn/FastActivations.h"

namespace {

constexpr int kBlockSteps = 256;  // time steps whose input projections are one sgemm

// Run copies rows to fixed offsets without bounds checks, so a row longer than units would spill
// into the next gate's columns. An empty peephole passes and later counts as zeros.
bool GateFits(const LstmGate& gate, int units, size_t inputs, bool peephole) {
  if (static_cast<int>(gate.bias.size()) != units || gate.input_weights.size() != inputs) return false;
  if (static_cast<int>(gate.recurrent_weights.size()) != units) return false;
  for (const auto& row : gate.input_weights)
    if (static_cast<int>(row.size()) != units) return false;
  for (const auto& row : gate.recurrent_weights)
    if (static_cast<int>(row.size()) != units) return false;
  if (peephole && !gate.peephole.empty() && static_cast<int>(gate.peephole.size()) != units) return false;
  return true;
}

}  // namespace

LstmDirection::LstmDirection(int units_in, bool reverse_in)
    : units(units_in),
      reverse(reverse_in),
      cell_gate(units_in, kActivationTanh),
      input_gate(units_in, kActivationSigmoid),
      forget_gate(units_in, kActivationSigmoid),
      output_gate(units_in, kActivationSigmoid) {}

void LstmDirection::RunPlain(const std::vector<std::vector<float>>& sequence) {
  const int steps = static_cast<int>(sequence.size());
  outputs.assign(steps, std::vector<float>(units, 0.0f));
  std::vector<float> h(units, 0.0f), c(units, 0.0f);
  for (int n = 0; n < steps; ++n) {
    // Reversed, 5 steps are visited as 4, 3, 2, 1, 0.
    const int t = reverse ? steps - 1 - n : n;
    const std::vector<float>& x = sequence[t];
    input_gate.Compute(x, h, c);
    forget_gate.Compute(x, h, c);
    cell_gate.Compute(x, h, c);  // no peephole: the cell state does not enter
    // The cell state is overwritten in place, so the three gates above must have read the old one
    // first.
    for (int k = 0; k < units; ++k)
      c[k] = forget_gate.output[k] * c[k] + cell_gate.output[k] * input_gate.output[k];
    output_gate.Compute(x, h, c);  // sees the new cell state
    for (int k = 0; k < units; ++k) h[k] = std::tanh(c[k]) * output_gate.output[k];
    outputs[t] = h;
  }
}

void LstmDirection::Run(const std::vector<std::vector<float>>& sequence) {
  const size_t inputs = input_gate.input_weights.size();
  bool fits = units > 0 && inputs > 0 && cell_gate.activation == kActivationTanh &&
              input_gate.activation == kActivationSigmoid && forget_gate.activation == kActivationSigmoid &&
              output_gate.activation == kActivationSigmoid && GateFits(cell_gate, units, inputs, false) &&
              GateFits(input_gate, units, inputs, true) && GateFits(forget_gate, units, inputs, true) &&
              GateFits(output_gate, units, inputs, true);
  for (size_t t = 0; fits && t < sequence.size(); ++t) fits = sequence[t].size() == inputs;
  if (!fits) {
    RunPlain(sequence);
    return;
  }

  // Packed weights, gate g in columns g * units ...: input, forget, cell, output.
  const std::array<LstmGate*, 4> gates = {&input_gate, &forget_gate, &cell_gate, &output_gate};
  // With 3 units the rows are 12 wide and the cell gate, g = 2, fills columns 6 to 8.
  const int width = 4 * units;
  const int in = static_cast<int>(inputs);
  std::vector<float> w(static_cast<size_t>(in) * width), r(static_cast<size_t>(units) * width), bias(width);
  std::vector<float> peep_i(units, 0.0f), peep_f(units, 0.0f), peep_o(units, 0.0f);
  for (int g = 0; g < 4; ++g) {
    const LstmGate& gate = *gates[g];
    for (int j = 0; j < in; ++j)
      std::copy(gate.input_weights[j].begin(), gate.input_weights[j].end(), w.begin() + j * width + g * units);
    for (int j = 0; j < units; ++j)
      std::copy(gate.recurrent_weights[j].begin(), gate.recurrent_weights[j].end(),
                r.begin() + j * width + g * units);
    std::copy(gate.bias.begin(), gate.bias.end(), bias.begin() + g * units);
  }
  if (!input_gate.peephole.empty()) peep_i = input_gate.peephole;
  if (!forget_gate.peephole.empty()) peep_f = forget_gate.peephole;
  if (!output_gate.peephole.empty()) peep_o = output_gate.peephole;
  // Sized before the raw pointers below are taken; resizing an output later would leave them
  // dangling.
  for (LstmGate* gate : gates) gate->output.assign(units, 0.0f);

  const int steps = static_cast<int>(sequence.size());
  outputs.assign(steps, std::vector<float>(units, 0.0f));
  const int block = std::min(steps, kBlockSteps);
  std::vector<float> x(static_cast<size_t>(block) * in), z(static_cast<size_t>(block) * width);
  std::vector<float> h(units, 0.0f), c(units, 0.0f), rec(width), cell_tanh(units);
  float* i_out = input_gate.output.data();
  float* f_out = forget_gate.output.data();
  float* g_out = cell_gate.output.data();
  float* o_out = output_gate.output.data();
  for (int first = 0; first < steps; first += kBlockSteps) {
    // 600 steps make blocks of 256, 256 and 88.
    const int count = std::min(kBlockSteps, steps - first);
    for (int b = 0; b < count; ++b) {
      const int t = reverse ? steps - 1 - (first + b) : first + b;
      std::copy(sequence[t].begin(), sequence[t].end(), x.begin() + static_cast<size_t>(b) * in);
      // Each row of z starts as the bias; the product's beta of 1 adds the projection to it.
      std::copy(bias.begin(), bias.end(), z.begin() + static_cast<size_t>(b) * width);
    }
    DenseSgemm(count, width, in, 1.0f, x.data(), in, w.data(), width, 1.0f, z.data(), width);
    for (int b = 0; b < count; ++b) {
      // Must match the mapping used to fill x, or a projection would be paired with the wrong
      // output step.
      const int t = reverse ? steps - 1 - (first + b) : first + b;
      const float* zt = z.data() + static_cast<size_t>(b) * width;
      std::fill(rec.begin(), rec.end(), 0.0f);
      for (int j = 0; j < units; ++j) {
        const float hj = h[j];
        const float* row = r.data() + static_cast<size_t>(j) * width;
        // Adds unit j's share to all four gates in one pass over contiguous memory.
        for (int i = 0; i < width; ++i) rec[i] += row[i] * hj;
      }
      // Each activation over all units at once, in vector lanes: the input and forget gates
      // and the candidate from the old cell state, the output gate from the new one.
      float* pre = rec.data();
      for (int k = 0; k < units; ++k) {
        // pre is rec itself: each sum replaces the recurrent term it was built from, which is why
        // rec is cleared every step.
        pre[k] = zt[k] + rec[k] + c[k] * peep_i[k];
        pre[units + k] = zt[units + k] + rec[units + k] + c[k] * peep_f[k];
        pre[2 * units + k] = zt[2 * units + k] + rec[2 * units + k];
      }
      SigmoidArray(pre, i_out, units);
      SigmoidArray(pre + units, f_out, units);
      TanhArray(pre + 2 * units, g_out, units);
      for (int k = 0; k < units; ++k) {
        c[k] = f_out[k] * c[k] + g_out[k] * i_out[k];
        // Cannot move into the loop above, because c[k] becomes the new state only after the first
        // three activations.
        pre[3 * units + k] = zt[3 * units + k] + rec[3 * units + k] + c[k] * peep_o[k];
      }
      SigmoidArray(pre + 3 * units, o_out, units);
      TanhArray(c.data(), cell_tanh.data(), units);
      // h changes only now, after rec has taken in all of the previous state.
      for (int k = 0; k < units; ++k) h[k] = cell_tanh[k] * o_out[k];
      std::copy(h.begin(), h.end(), outputs[t].begin());
    }
  }
}
