// The generated member loaders against the generator's record, and the ensemble on them.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "params/BeatNetWeights.h"

namespace {
// Walks the member's fields in fill order, written out here apart from the loader.
std::pair<std::size_t, std::uint64_t> CountAndHash(BeatNetMember& member) {
  std::size_t count = 0;
  std::uint64_t h = 1469598103934665603ull;
  auto add = [&](const std::vector<float>& values) {
    for (float v : values) {
      std::uint32_t bits;
      // Takes the float's bit pattern, so even values that compare equal, such as 0.0 and -0.0,
      // hash differently.
      std::memcpy(&bits, &v, sizeof bits);
      // Multiplying after each xor makes the order count: two swapped values change the result.
      // The product wraps at 64 bits, which is well defined for unsigned numbers.
      h = (h ^ bits) * 1099511628211ull;
      ++count;
    }
  };
  // The order of layers, directions, gates and lists is part of the recorded hash and must match
  // the loader's. An empty peephole adds nothing to the count.
  for (BiLSTM* layer : member.BiLstmLayers())
    for (LstmDirection* d : {&layer->forward_, &layer->backward_})
      for (LstmGate* g : {&d->cell_gate, &d->input_gate, &d->forget_gate, &d->output_gate}) {
        add(g->bias);
        for (const auto& row : g->recurrent_weights) add(row);
        for (const auto& row : g->input_weights) add(row);
        add(g->peephole);
      }
  for (const auto& row : member.OutputLayers()[0]->weights_) add(row);
  add(member.OutputLayers()[0]->bias_);
  return {count, h};
}
}  // namespace

TEST(BeatNetWeights, EachLoaderFillsItsMemberWithTheGeneratorsValues) {
  const BeatNetMemberLoaders set = BeatNetParameterSet();
  EXPECT_EQ(set.scale, 1.0f);
  for (int k = 0; k < 8; ++k) {
    BeatNetMember member;
    // Each loader gets a new member, so values from the previous one cannot hide a gap.
    set.loaders[k](member);
    const auto [count, hash] = CountAndHash(member);
    EXPECT_EQ(count, kBeatNetMemberInfo[k].count) << "member " << k;
    EXPECT_EQ(hash, kBeatNetMemberInfo[k].hash) << "member " << k;
    EXPECT_EQ(member.BiLstmLayers()[0]->forward_.cell_gate.input_weights.size(), 314u);
    EXPECT_TRUE(member.BiLstmLayers()[1]->backward_.cell_gate.peephole.empty());
    EXPECT_EQ(member.OutputLayers()[0]->weights_.size(), 50u);
  }
  BeatNetMember member;
  // Ten values are far too few for a member, and the filler must throw rather than read past the
  // end of the list.
  std::vector<float> short_list(10);
  EXPECT_THROW(FillBeatNetMember(member, short_list.data(), short_list.size()), std::length_error);
}

TEST(BeatNetWeights, EnsembleGivesProbabilitiesPerFrame) {
  // A fixed seed gives the same features on every run.
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> value(0.0f, 1.0f);
  Tensor features({1, 20, 314});
  for (auto& row : features.data[0])
    for (float& x : row) x = value(rng);
  BiBeatNetEnsemble ensemble(BeatNetParameterSet());
  const Tensor out = ensemble.Run(features, 4);
  ASSERT_EQ(out.shape, (std::vector<int>{1, 20, 3}));
  // The three values of a frame are shares of one whole, so they add up to 1 apart from rounding,
  // also after the members are combined.
  for (const auto& row : out.data[0]) EXPECT_NEAR(row[0] + row[1] + row[2], 1.0f, 1e-5);
}
