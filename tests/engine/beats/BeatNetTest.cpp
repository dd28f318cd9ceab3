// The bidirectional LSTM layer and the beat-network ensemble on hand-made and random weights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/beats/BiBeatNetEnsemble.h"
#include "tests/engine/NnTestTools.h"

namespace {
// Sizes LSTM gates by hand, fills them with zeros or seeded random numbers, and compares runs with
// a recurrence worked out in the test, a mirrored run, a gate-by-gate run or a mean over members.
// Sizing must come before Randomise, which fills the vectors at the size they already have. The
// seeds are fixed, so loading the same member twice gives equal weights, which the ensemble tests
// depend on.
void SizeGate(LstmGate& gate, int inputs, float bias) {
  gate.bias.assign(gate.units, bias);
  gate.recurrent_weights.assign(gate.units, std::vector<float>(gate.units, 0.0f));
  gate.input_weights.assign(inputs, std::vector<float>(gate.units, 0.0f));
  if (gate.activation != 3) gate.peephole.assign(gate.units, 0.0f);
}

// Just the cell gate takes a bias. With zero weights the other three stay at sigmoid(0) = 0.5,
// which the recurrence test counts on.
void SizeDirection(LstmDirection& d, int inputs, float cell_bias) {
  SizeGate(d.cell_gate, inputs, cell_bias);
  SizeGate(d.input_gate, inputs, 0.0f);
  SizeGate(d.forget_gate, inputs, 0.0f);
  SizeGate(d.output_gate, inputs, 0.0f);
}

void Randomise(LstmGate& gate, std::mt19937& rng) {
  std::normal_distribution<float> value(0.0f, 0.3f);
  for (float& x : gate.bias) x = value(rng);
  for (auto& row : gate.recurrent_weights)
    for (float& x : row) x = value(rng);
  for (auto& row : gate.input_weights)
    for (float& x : row) x = value(rng);
  for (float& x : gate.peephole) x = value(rng);
}

// A stand-in for the generated loaders: member-specific random weights of the trained shapes.
template <int K>
void LoadRandomMember(BeatNetMember& member) {
  // The seed depends on K alone, so repeated calls of one loader give the same weights, while the
  // eight members differ from each other.
  std::mt19937 rng(100 + K);
  int inputs = 314;
  for (BiLSTM* layer : member.BiLstmLayers()) {
    for (LstmDirection* d : {&layer->forward_, &layer->backward_}) {
      SizeDirection(*d, inputs, 0.0f);
      for (LstmGate* g : {&d->cell_gate, &d->input_gate, &d->forget_gate, &d->output_gate}) Randomise(*g, rng);
    }
    inputs = 50;
  }
  LinearLayer* out = member.OutputLayers().at(0);
  std::normal_distribution<float> value(0.0f, 0.5f);
  out->weights_.assign(50, std::vector<float>(3));
  for (auto& row : out->weights_)
    for (float& x : row) x = value(rng);
  // A braced list is evaluated left to right, so the three draws land in a fixed order.
  out->bias_ = {value(rng), value(rng), value(rng)};
}

BeatNetMemberLoaders RandomLoaders() {
  BeatNetMemberLoaders set;
  set.loaders = {LoadRandomMember<0>, LoadRandomMember<1>, LoadRandomMember<2>, LoadRandomMember<3>,
                 LoadRandomMember<4>, LoadRandomMember<5>, LoadRandomMember<6>, LoadRandomMember<7>};
  return set;
}
}  // namespace

// With zero weights and biases the cell's candidate is tanh(0) = 0, so the outputs stay 0 although
// the gates are half open. The width 6 is 3 units each way, and it is kept even with no steps.
TEST(BiLSTM, EmptyAndZeroWeightSequences) {
  BiLSTM lstm(3, 0);
  SizeDirection(lstm.forward_, 2, 0.0f);
  SizeDirection(lstm.backward_, 2, 0.0f);
  Tensor empty({1, 0, 2});
  EXPECT_EQ(lstm.Run({&empty}, 1).shape, (std::vector<int>{1, 0, 6}));
  std::mt19937 rng(1);
  Tensor input = RandomTensor(rng, 1, 5, 2);
  const Tensor out = lstm.Run({&input}, 1);
  for (const auto& row : out.data[0])
    for (float h : row) EXPECT_EQ(h, 0.0f);
}

TEST(BiLSTM, CellStateFollowsTheRecurrenceInBothDirections) {
  BiLSTM lstm(2, 0);
  SizeDirection(lstm.forward_, 1, 1.0f);
  SizeDirection(lstm.backward_, 1, 1.0f);
  Tensor input({1, 4, 1});
  const Tensor out = lstm.Run({&input}, 1);
  float c = 0.0f;
  for (int step = 0; step < 4; ++step) {
    // The forget and input gates are 0.5 and the candidate is tanh(1) = 0.762; the input weights
    // are zero, so the input does not matter. The first step gives c = 0.381 and h = 0.5 *
    // tanh(0.381) = 0.182, the second c = 0.571.
    c = 0.5f * c + 0.5f * std::tanh(1.0f);
    const float h = std::tanh(c) * 0.5f;
    EXPECT_NEAR(out.data[0][step][0], h, 1e-6) << step;           // forward after step+1 steps
    // Column 3 is the second backward unit, after two forward columns; that direction's first step
    // writes the last row.
    EXPECT_NEAR(out.data[0][3 - step][3], h, 1e-6) << step;       // backward, from the end
  }
}

TEST(BiLSTM, BackwardHalfIsTheForwardRunOverTheReversedSequence) {
  std::mt19937 rng(2);
  BiLSTM lstm(4, 3);
  SizeDirection(lstm.forward_, 3, 0.0f);
  for (LstmGate* g : {&lstm.forward_.cell_gate, &lstm.forward_.input_gate, &lstm.forward_.forget_gate,
                      &lstm.forward_.output_gate})
    Randomise(*g, rng);
  // Assigning the forward direction copies its reverse flag too. Unless the old flag is put back,
  // both halves would run the same way and the mirror check would fail.
  const bool reverse = lstm.backward_.reverse;
  lstm.backward_ = lstm.forward_;
  lstm.backward_.reverse = reverse;
  Tensor input = RandomTensor(rng, 1, 6, 3);
  Tensor reversed = input;
  std::reverse(reversed.data[0].begin(), reversed.data[0].end());
  const Tensor out = lstm.Run({&input}, 1);
  const Tensor mirrored = lstm.Run({&reversed}, 1);
  // Row t of the backward half meets row 5 - t of the forward half over the reversed input: row 0,
  // the backward run's last step, is compared with row 5.
  for (int t = 0; t < 6; ++t)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out.data[0][t][4 + k], mirrored.data[0][5 - t][k]);
  // Every run starts from a zero state: a second run repeats the first.
  EXPECT_EQ(lstm.Run({&input}, 1).data, out.data);
}

TEST(BiLSTM, HoldsNoDirectionStatesOnceItsOutputIsMade) {
  // The eight ensemble members run at once over a whole song: states kept per direction and
  // layer would all be held together (hundreds of MB for ten minutes).
  std::mt19937 rng(3);
  BiLSTM lstm(4, 0);
  SizeDirection(lstm.forward_, 3, 0.0f);
  SizeDirection(lstm.backward_, 3, 0.0f);
  for (LstmDirection* direction : {&lstm.forward_, &lstm.backward_})
    for (LstmGate* g : {&direction->cell_gate, &direction->input_gate, &direction->forget_gate,
                        &direction->output_gate})
      Randomise(*g, rng);
  Tensor input = RandomTensor(rng, 1, 50, 3);
  const Tensor out = lstm.Run({&input}, 1);
  EXPECT_TRUE(lstm.forward_.outputs.empty());
  EXPECT_TRUE(lstm.backward_.outputs.empty());
  // Each half is still its direction's own run.
  LstmDirection forward = lstm.forward_;
  // The reversed direction keeps its outputs by time rather than by step, so row t lines up with
  // row t of the layer's output.
  LstmDirection backward = lstm.backward_;
  forward.Run(input.data[0]);
  backward.Run(input.data[0]);
  for (int t = 0; t < 50; ++t)
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(out.data[0][t][k], forward.outputs[t][k]) << t;
      EXPECT_EQ(out.data[0][t][4 + k], backward.outputs[t][k]) << t;
    }
}

TEST(BiBeatNetEnsemble, AveragesItsMembersWhateverTheThreads) {
  std::mt19937 rng(3);
  Tensor features = RandomTensor(rng, 1, 12, 314);
  BiBeatNetEnsemble ensemble(RandomLoaders());
  const Tensor one = ensemble.Run(features, 1);
  ASSERT_EQ(one.shape, (std::vector<int>{1, 12, 3}));
  for (const auto& row : one.data[0]) EXPECT_NEAR(row[0] + row[1] + row[2], 1.0f, 1e-5);

  const BeatNetMemberLoaders loaders = RandomLoaders();
  std::vector<float> mean(3, 0.0f);
  // Averages the eight members by hand at frame 7. They skip PrepareMemberWeights, so the match
  // also needs the default scale to change nothing.
  for (auto load : loaders.loaders) {
    BeatNetMember member;
    load(member);
    const Tensor out = member.Forward(features, 1);
    for (int k = 0; k < 3; ++k) mean[k] += out.data[0][7][k];
  }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(one.data[0][7][k], mean[k] * 0.125f, 1e-6);

  EXPECT_EQ(ensemble.Run(features, 8).data, one.data);
  EXPECT_EQ(ensemble.Run(features, 1).data, one.data);  // weights are loaded and scaled once per run

  Tensor none({1, 0, 314});
  EXPECT_EQ(ensemble.Run(none, 2).shape, (std::vector<int>{1, 0, 3}));
}

TEST(BiBeatNetEnsemble, ScalesEveryParameterOnce) {
  BeatNetMemberLoaders loaders = RandomLoaders();
  loaders.scale = 2.0f;
  BiBeatNetEnsemble ensemble(loaders);
  BeatNetMember plain, scaled;
  loaders.loaders[0](plain);
  loaders.loaders[0](scaled);
  // Doubling a float is exact, so the checks can ask for equality: a weight scaled twice would be
  // 4 times the plain one.
  ensemble.PrepareMemberWeights(scaled);
  EXPECT_EQ(scaled.BiLstmLayers()[2]->backward_.output_gate.peephole[4],
            2.0f * plain.BiLstmLayers()[2]->backward_.output_gate.peephole[4]);
  // Input 313 and unit 24 are the last of each, so a scaling loop that ended early would show
  // here.
  EXPECT_EQ(scaled.BiLstmLayers()[0]->forward_.cell_gate.input_weights[313][24],
            2.0f * plain.BiLstmLayers()[0]->forward_.cell_gate.input_weights[313][24]);
  EXPECT_EQ(scaled.OutputLayers()[0]->bias_[2], 2.0f * plain.OutputLayers()[0]->bias_[2]);
}

TEST(LstmDirection, BatchedRunMatchesThePlainGateByGateRun) {
  std::mt19937 rng(5);
  for (bool reverse : {false, true}) {
    LstmDirection direction(25, reverse);
    SizeDirection(direction, 314, 0.0f);
    for (LstmGate* g : {&direction.cell_gate, &direction.input_gate, &direction.forget_gate, &direction.output_gate})
      Randomise(*g, rng);
    // More steps than one projection block, inputs in the range of the beat features.
    const Tensor input = RandomTensor(rng, 1, 600, 314);
    direction.RunPlain(input.data[0]);
    // Both runs write into the same outputs, so the plain results are copied before Run replaces
    // them.
    const auto plain = direction.outputs;
    const auto plain_gate = direction.output_gate.output;
    direction.Run(input.data[0]);
    float worst = 0.0f;
    for (int t = 0; t < 600; ++t)
      for (int k = 0; k < 25; ++k) worst = std::max(worst, std::abs(direction.outputs[t][k] - plain[t][k]));
    // Float sums round differently when added in another order, so the two runs are held to a
    // tolerance and not to equality.
    EXPECT_LT(worst, 1e-5f) << "reverse " << reverse;
    for (int k = 0; k < 25; ++k) EXPECT_NEAR(direction.output_gate.output[k], plain_gate[k], 1e-5f);
  }
}
