#pragma once
// The note network's program-wide parameters: start-up fill, GPU table, the set the processor
// network is built from, and what the generator recorded about each array.
#include <cstdint>

#include "engine/notes/Notes.h"
#include "engine/nn/NoteNetParameters.h"

// What the generator wrote beside one array's values. Unused trailing sizes are 1.
struct NoteNetArrayInfo {
  const char* name;
  int rank;
  int shape[4];
  long long count;
  std::uint64_t hash;  // FNV-1a of the float bit patterns in row-major order
};

// One entry per array, in table order.
extern const NoteNetArrayInfo kNoteNetArrayInfo[kNoteNetArrayCount];

// Fills the 14 kernels (fillers 1 to 14 in order). Called once on the main thread at start-up,
// before any note network runs; the arrays are read-only afterwards.
void InitNoteNetWeights();

// Writes the addresses of the 82 array objects (std::vector or ConvKernel) in table order into
// `table` and returns it; for the GPU library.
void** NoteNetParameterTable(void* table[kNoteNetArrayCount]);

// References to the arrays, for building processor networks.
NoteNetParameters NoteNetParameterSet();

// The arrays and the table filler together, as the note detection takes them.
NoteNetSupply NoteNetProgramSupply();
