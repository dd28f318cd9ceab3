#pragma once
// The note network's parameter arrays as the network sees them: references to program data
// that lives in the parameter library, plus the names and shapes the network expects.
#include <array>
#include <string>
#include <vector>

#include "engine/nn/Tensor.h"

constexpr int kNoteNetGroupCount = 14;
constexpr int kNoteNetArrayCount = 82;

// One normalisation-and-convolution group. Group 1 uses ln_bias and ln_gain, groups 2 to 14
// beta, mean, var and gamma; the others stay null.
struct NoteNetGroup {
  const std::vector<float>* ln_bias = nullptr;
  const std::vector<float>* ln_gain = nullptr;
  const std::vector<float>* beta = nullptr;
  const std::vector<float>* mean = nullptr;
  const std::vector<float>* var = nullptr;
  const std::vector<float>* gamma = nullptr;
  const std::vector<float>* bias = nullptr;
  const ConvKernel* kernel = nullptr;
};

// groups[n - 1] is group n. The arrays must outlive every network built from them.
struct NoteNetParameters {
  std::array<NoteNetGroup, kNoteNetGroupCount> groups;
};

// The name and shape of one parameter array ({length} or {out, in, rows, columns}).
struct NoteNetArraySpec {
  std::string name;
  std::vector<int> shape;
};

// The 82 arrays in table order: group 1 bias, kernel, ln_bias, ln_gain; then per group
// beta, mean, var, gamma, bias, kernel.
const std::vector<NoteNetArraySpec>& NoteNetExpectedArrays();

// Empty when every array is present with its expected shape, else a message naming the first
// array that is missing or has another shape.
std::string CheckNoteNetParameters(const NoteNetParameters& parameters);
