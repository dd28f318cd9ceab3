/*
 * Holds the expected layout of the parameter arrays and compares real parameters with it.
 * ForEachArray is the one walk over the table: without parameters it only yields names and shapes
 * for the specification list, and with them it also yields each actual shape for the check. Both
 * public functions use this walk, so the list and the check cannot disagree on names, order or
 * sizes.
 */
#include "engine/nn/NoteNetParameters.h"

#include <functional>

#include "engine/nn/Conv.h"

namespace {
// Kernel sizes {out, in, rows, columns} of groups 1 to 14.
const std::array<std::array<int, 4>, kNoteNetGroupCount> kKernelDims = {{
    {12, 1, 7, 1},   {25, 12, 1, 7},  {25, 25, 5, 1},  {50, 25, 1, 5},  {50, 50, 9, 1},
    {50, 50, 1, 9},  {50, 50, 21, 1}, {50, 50, 1, 5},  {50, 50, 31, 1}, {50, 50, 1, 11},
    {50, 50, 41, 1}, {50, 50, 1, 11}, {2, 50, 1, 45},  {1, 2, 1, 1},
}};

// Group 2 with role "beta" gives "note_net_g2_beta".
std::string ArrayName(int group, const char* role) { return "note_net_g" + std::to_string(group) + "_" + role; }

// Calls visit(name, expected shape, actual shape or empty when missing) in table order.
void ForEachArray(const NoteNetParameters* parameters,
                  const std::function<void(const std::string&, const std::vector<int>&, const std::vector<int>*)>& visit) {
  for (int g = 1; g <= kNoteNetGroupCount; ++g) {
    // A group's input channel count, dims[1], equals dims[0] of the group before it, so changing
    // one entry's output size means changing the next entry too.
    const auto& dims = kKernelDims[g - 1];
    const NoteNetGroup* group = parameters ? &parameters->groups[g - 1] : nullptr;
    std::vector<int> kernel_shape;
    if (group && group->kernel) kernel_shape = KernelDims(*group->kernel);
    auto one = [&](const char* role, const std::vector<float>* array, int length) {
      std::vector<int> actual;
      if (array) actual = {static_cast<int>(array->size())};
      // A null actual shape means that the array is missing or that no parameters were given. The
      // pointer refers to a local, so a visitor must not keep it after returning.
      visit(ArrayName(g, role), {length}, group ? (array ? &actual : nullptr) : nullptr);
    };
    auto kernel = [&]() {
      visit(ArrayName(g, "kernel"), {dims[0], dims[1], dims[2], dims[3]},
            group && group->kernel ? &kernel_shape : nullptr);
    };
    if (g == 1) {
      one("bias", group ? group->bias : nullptr, dims[0]);
      kernel();
      one("ln_bias", group ? group->ln_bias : nullptr, dims[1]);
      one("ln_gain", group ? group->ln_gain : nullptr, dims[1]);
    } else {
      // Normalisation comes before the convolution, so its arrays have one value per input
      // channel, while the bias has one per output channel. For group 2, {25, 12, 1, 7}, that is
      // 12 and 25.
      one("beta", group ? group->beta : nullptr, dims[1]);
      one("mean", group ? group->mean : nullptr, dims[1]);
      one("var", group ? group->var : nullptr, dims[1]);
      one("gamma", group ? group->gamma : nullptr, dims[1]);
      one("bias", group ? group->bias : nullptr, dims[0]);
      kernel();
    }
  }
}

std::string ShapeText(const std::vector<int>& shape) {
  std::string text;
  for (int size : shape) text += "[" + std::to_string(size) + "]";
  return text;
}
}  // namespace

// The list is built on the first call, and the returned reference stays valid until the program's
// static objects are destroyed.
const std::vector<NoteNetArraySpec>& NoteNetExpectedArrays() {
  static const std::vector<NoteNetArraySpec> specs = [] {
    std::vector<NoteNetArraySpec> list;
    ForEachArray(nullptr, [&](const std::string& name, const std::vector<int>& shape, const std::vector<int>*) {
      list.push_back({name, shape});
    });
    return list;
  }();
  return specs;
}

std::string CheckNoteNetParameters(const NoteNetParameters& parameters) {
  std::string problem;
  ForEachArray(&parameters, [&](const std::string& name, const std::vector<int>& expected, const std::vector<int>* actual) {
    // The walk cannot be stopped early, so later visits return at once and the first problem is
    // the one reported.
    if (!problem.empty()) return;
    if (!actual)
      problem = "note network parameter " + name + " is missing";
    else if (*actual != expected)
      problem = "note network parameter " + name + " has shape " + ShapeText(*actual) + ", expected " + ShapeText(expected);
  });
  return problem;
}
