/*
 * Fills the note network's kernels and describes its arrays as a set of typed pointers.
 * NoteNetParameterSet sorts the flat address table into groups without copying values, so the
 * arrays must outlive the set. NoteNetProgramSupply adds the table function itself.
 */
#include "params/NoteNetWeights.h"

#include "params/NoteNetArrays.h"

void InitNoteNetWeights() {
  FillNoteNetKernel1();
  FillNoteNetKernel2();
  FillNoteNetKernel3();
  FillNoteNetKernel4();
  FillNoteNetKernel5();
  FillNoteNetKernel6();
  FillNoteNetKernel7();
  FillNoteNetKernel8();
  FillNoteNetKernel9();
  FillNoteNetKernel10();
  FillNoteNetKernel11();
  FillNoteNetKernel12();
  FillNoteNetKernel13();
  FillNoteNetKernel14();
}

NoteNetParameters NoteNetParameterSet() {
  // The table order is group 1: bias, kernel, ln_bias, ln_gain; then for every later group
  // beta, mean, var, gamma, bias, kernel.
  void* table[kNoteNetArrayCount];
  NoteNetParameterTable(table);
  // The table holds untyped addresses, so each cast must match the object at that index: a
  // ConvKernel at 1 and at base + 5, a vector elsewhere.
  auto vector = [&](int index) { return static_cast<const std::vector<float>*>(table[index]); };
  NoteNetParameters parameters;
  NoteNetGroup& first = parameters.groups[0];
  first.bias = vector(0);
  first.kernel = static_cast<const ConvKernel*>(table[1]);
  first.ln_bias = vector(2);
  first.ln_gain = vector(3);
  for (int n = 2; n <= kNoteNetGroupCount; ++n) {
    NoteNetGroup& group = parameters.groups[n - 1];
    // Group 1 has four entries and later groups six: group 2 starts at 4, and group 14 at 76 with
    // its kernel at 81, the last of 82.
    const int base = 6 * n - 8;
    group.beta = vector(base);
    group.mean = vector(base + 1);
    group.var = vector(base + 2);
    group.gamma = vector(base + 3);
    group.bias = vector(base + 4);
    group.kernel = static_cast<const ConvKernel*>(table[base + 5]);
  }
  return parameters;
}

NoteNetSupply NoteNetProgramSupply() {
  NoteNetSupply supply;
  supply.parameters = NoteNetParameterSet();
  supply.fill_table = &NoteNetParameterTable;
  return supply;
}
