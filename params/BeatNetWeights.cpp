/*
 * Unpacks one flat run of trained floats into a beat-network member's gates and output layer, and
 * lists the eight member loaders. A single ValueReader moves through the values, so the order of
 * the reads is the data format: swapping two of them would put values into the wrong arrays
 * without any error. GateOf turns the loop indices into the gate to be filled.
 */
#include "params/BeatNetWeights.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace {
// Layer 0 takes 2 * (4 * (25 + 625 + 7850) + 75) = 68150 values, layers 1 and 2 take 15350 each,
// and the output layer 150 + 3.
constexpr std::size_t kMemberValues = 99003;

// Holds only a moving pointer and knows no end; the count check in FillBeatNetMember is what
// bounds its reads. The values must outlive it.
class ValueReader {
 public:
  explicit ValueReader(const float* values) : next_(values) {}
  std::vector<float> Vector(int length) {
    std::vector<float> v(next_, next_ + length);
    next_ += length;
    return v;
  }
  std::vector<std::vector<float>> Matrix(int rows, int columns) {
    std::vector<std::vector<float>> m;
    m.reserve(rows);
    for (int r = 0; r < rows; ++r) m.push_back(Vector(columns));
    return m;
  }

 private:
  const float* next_;
};

// The array follows the fill order, so gate 0 is the cell gate; gate must be 0 to 3.
LstmGate& GateOf(BeatNetMember& member, int layer, int direction, int gate) {
  BiLSTM* lstm = member.BiLstmLayers().at(layer);
  LstmDirection& d = direction == 0 ? lstm->forward_ : lstm->backward_;
  LstmGate* gates[] = {&d.cell_gate, &d.input_gate, &d.forget_gate, &d.output_gate};
  return *gates[gate];
}
}  // namespace

void FillBeatNetMember(BeatNetMember& member, const float* values, std::size_t count) {
  // Checked before anything is read or moved, so a wrong count leaves the member as it was.
  if (count != kMemberValues) throw std::length_error("a beat-network member takes 99003 values");
  constexpr int kUnits = 25;
  ValueReader read(values);
  for (int layer = 0; layer < 3; ++layer) {
    // Later layers take the 25 outputs of both directions of the layer below, hence 50.
    const int inputs = layer == 0 ? 314 : 2 * kUnits;
    for (int direction = 0; direction < 2; ++direction)
      for (int gate = 0; gate < 4; ++gate) {
        // Each array is built whole, then moved into a field the member is asked for afresh.
        auto bias = read.Vector(kUnits);
        GateOf(member, layer, direction, gate).bias = std::move(bias);
        auto recurrent = read.Matrix(kUnits, kUnits);
        GateOf(member, layer, direction, gate).recurrent_weights = std::move(recurrent);
        auto input = read.Matrix(inputs, kUnits);
        GateOf(member, layer, direction, gate).input_weights = std::move(input);
        // The cell gate has no peephole in the data; reading one here would shift every later
        // value by 25.
        if (gate != 0) {
          auto peephole = read.Vector(kUnits);
          GateOf(member, layer, direction, gate).peephole = std::move(peephole);
        }
      }
  }
  // Here the weights come before the bias, the reverse of the gates.
  auto weights = read.Matrix(2 * kUnits, 3);
  member.OutputLayers().at(0)->weights_ = std::move(weights);
  auto bias = read.Vector(3);
  member.OutputLayers().at(0)->bias_ = std::move(bias);
}

BeatNetMemberLoaders BeatNetParameterSet() {
  BeatNetMemberLoaders set;
  set.loaders = {LoadBeatNetMemberWeights0, LoadBeatNetMemberWeights1, LoadBeatNetMemberWeights2,
                 LoadBeatNetMemberWeights3, LoadBeatNetMemberWeights4, LoadBeatNetMemberWeights5,
                 LoadBeatNetMemberWeights6, LoadBeatNetMemberWeights7};
  set.scale = 1.0f;  // the trained sets need no scaling
  return set;
}
