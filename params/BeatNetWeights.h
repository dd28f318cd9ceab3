#pragma once
// The beat-network ensemble's eight trained parameter sets (CC BY-NC-SA 4.0, see
// params/beat_net/NOTICE.md) and the loaders that put them into freshly built members.
#include <cstddef>
#include <cstdint>

#include "engine/beats/BiBeatNetEnsemble.h"

// Loader K fills member K of the ensemble by moving whole arrays into its empty fields.
void LoadBeatNetMemberWeights0(BeatNetMember& member);
void LoadBeatNetMemberWeights1(BeatNetMember& member);
void LoadBeatNetMemberWeights2(BeatNetMember& member);
void LoadBeatNetMemberWeights3(BeatNetMember& member);
void LoadBeatNetMemberWeights4(BeatNetMember& member);
void LoadBeatNetMemberWeights5(BeatNetMember& member);
void LoadBeatNetMemberWeights6(BeatNetMember& member);
void LoadBeatNetMemberWeights7(BeatNetMember& member);

// The eight loaders and the common scale factor, for BiBeatNetEnsemble.
BeatNetMemberLoaders BeatNetParameterSet();

// Stores `count` values given in the fixed fill order into the member: per layer 0..2, per
// direction forward then backward, per gate cell, input, forget, output: bias [25], recurrent
// weights [25][25], input weights [in][25], peephole [25] (not in the cell gate); then the
// output layer's weights [50][3] and bias [3]. A count other than 99,003 throws std::length_error.
void FillBeatNetMember(BeatNetMember& member, const float* values, std::size_t count);

// What the generator recorded about each member's values.
struct BeatNetMemberInfo {
  std::size_t count;
  std::uint64_t hash;  // FNV-1a of the float bit patterns in fill order
};
extern const BeatNetMemberInfo kBeatNetMemberInfo[8];
