// The note network's chain on random parameters: shapes, silence, repeatability.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <stdexcept>

#include "engine/nn/NoteNet.h"
#include "tests/engine/NnTestTools.h"

namespace {
// Random arrays with the shapes the network expects, owned by the fixture.
class RandomNoteNetParameters {
 public:
  explicit RandomNoteNetParameters(unsigned seed) {
    std::mt19937 rng(seed);
    for (const NoteNetArraySpec& spec : NoteNetExpectedArrays()) {
      // The search starts at index 10, the first digit after "note_net_g", so it finds the
      // underscore behind the group number whether that has one digit or two.
      // "note_net_g1_ln_gain" gives "ln_gain", with its own underscore kept.
      const std::string role = spec.name.substr(spec.name.find('_', 10) + 1);
      if (spec.shape.size() == 4) {
        kernels_[spec.name] = RandomKernel(rng, spec.shape[0], spec.shape[1], spec.shape[2], spec.shape[3]);
      } else {
        // Variances go under a square root, so they are drawn from 0.5 to 1.5; the gains share
        // that range to stay clear of zero.
        const bool positive = role == "var" || role == "gamma" || role == "ln_gain";
        vectors_[spec.name] = RandomVector(rng, spec.shape[0], positive ? 0.5f : -0.2f, positive ? 1.5f : 0.2f);
      }
    }
    for (int n = 1; n <= kNoteNetGroupCount; ++n) {
      NoteNetGroup& g = parameters.groups[n - 1];
      // A group that lacks an array gets a null pointer for it. The kernel below is looked up with
      // at() instead, so a group without one throws.
      auto vec = [&](const char* role) -> const std::vector<float>* {
        auto it = vectors_.find("note_net_g" + std::to_string(n) + "_" + role);
        return it == vectors_.end() ? nullptr : &it->second;
      };
      g.ln_bias = vec("ln_bias");
      g.ln_gain = vec("ln_gain");
      g.beta = vec("beta");
      g.mean = vec("mean");
      g.var = vec("var");
      g.gamma = vec("gamma");
      g.bias = vec("bias");
      g.kernel = &kernels_.at("note_net_g" + std::to_string(n) + "_kernel");
    }
  }
  // Holds pointers into the two maps below, so it is valid only while this object lives. The maps
  // are filled before the pointers are taken.
  NoteNetParameters parameters;

 private:
  std::map<std::string, std::vector<float>> vectors_;
  std::map<std::string, ConvKernel> kernels_;
};

bool AllFinite(const Tensor& t) {
  for (const auto& c : t.data)
    for (const auto& r : c)
      for (float x : r)
        if (!std::isfinite(x)) return false;
  return true;
}
}  // namespace

TEST(NoteNet, MapsAFullChunkToKeysBySteps) {
  RandomNoteNetParameters weights(1);
  NoteNet net(weights.parameters, 720, 12, 7, 7);
  std::mt19937 rng(2);
  Tensor input = RandomTensor(rng, 1, 352, 720);
  const Tensor out = net.ForwardOneThread(&input);
  // 352 rows over 4 make 88. The columns come to 720 / 4 = 180, less 12 * (7 + 7) / 4 = 42, which
  // leaves 138.
  EXPECT_EQ(out.shape, (std::vector<int>{1, 88, 138}));
  EXPECT_TRUE(AllFinite(out));
}

// Short chunks keep these tests quick; only the slice's columns depend on the chunk length.
TEST(NoteNet, SilenceIsFiniteAndInstancesAgree) {
  RandomNoteNetParameters weights(3);
  NoteNet first(weights.parameters, 96, 12, 1, 1);
  NoteNet second(weights.parameters, 96, 12, 1, 1);
  // All zeros means zero variance, where a normalisation without its small added constant would
  // divide zero by zero. The 18 columns are 96 / 4 - 12 * (1 + 1) / 4.
  Tensor silence({1, 352, 96});
  const Tensor quiet = first.ForwardOneThread(&silence);
  EXPECT_EQ(quiet.shape, (std::vector<int>{1, 88, 18}));
  EXPECT_TRUE(AllFinite(quiet));

  std::mt19937 rng(4);
  Tensor input = RandomTensor(rng, 1, 352, 96);
  const Tensor a = first.ForwardOneThread(&input);
  EXPECT_EQ(second.ForwardOneThread(&input).data, a.data);
  EXPECT_EQ(first.ForwardOneThread(&input).data, a.data);  // a second run repeats itself
  // Copied after `first` has run, so the copy must give the same values whatever state those runs
  // left behind.
  NoteNet copy(first);
  EXPECT_EQ(copy.ForwardOneThread(&input).data, a.data);
  for (float p : a.data[0][40]) {
    EXPECT_GE(p, 0.0f);
    EXPECT_LE(p, 1.0f);
  }
}

TEST(NoteNet, RefusesParametersOfTheWrongShape) {
  RandomNoteNetParameters weights(5);
  NoteNetParameters broken = weights.parameters;
  const std::vector<float> wrong(7, 0.0f);
  // Groups count from 0 here and from 1 in the array names, so index 8 must be reported as g9.
  // Only the pointer in `broken` changes; the fixture's own arrays stay as they were.
  broken.groups[8].gamma = &wrong;
  try {
    NoteNet net(broken, 720, 12, 7, 7);
    FAIL() << "built a network from a wrong-sized array";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("note_net_g9_gamma"), std::string::npos) << e.what();
  }
  broken.groups[8].gamma = nullptr;
  EXPECT_THROW(NoteNet(broken, 720, 12, 7, 7), std::invalid_argument);
}
