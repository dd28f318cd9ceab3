// The generated parameter arrays against what the network expects and what the generator read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/nn/Conv.h"
#include "engine/nn/NoteNet.h"
#include "params/NoteNetWeights.h"

namespace {
std::uint64_t HashOf(const std::vector<float>& values, std::uint64_t h = 1469598103934665603ull) {
  for (float v : values) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    h = (h ^ bits) * 1099511628211ull;
  }
  return h;
}

std::uint64_t HashOf(const ConvKernel& kernel) {
  std::uint64_t h = 1469598103934665603ull;
  for (const auto& o : kernel)
    for (const auto& i : o)
      for (const auto& row : i) h = HashOf(row, h);
  return h;
}

std::vector<int> ShapeOf(const NoteNetArrayInfo& info) { return std::vector<int>(info.shape, info.shape + info.rank); }

bool IsKernel(const NoteNetArrayInfo& info) { return info.rank == 4; }
}  // namespace

TEST(NoteNetWeights, TableMatchesTheNetworkInOrderAndShape) {
  const auto& expected = NoteNetExpectedArrays();
  ASSERT_EQ(expected.size(), 82u);
  void* table[kNoteNetArrayCount];
  ASSERT_EQ(NoteNetParameterTable(table), table);
  for (int i = 0; i < kNoteNetArrayCount; ++i) {
    const NoteNetArrayInfo& info = kNoteNetArrayInfo[i];
    SCOPED_TRACE(info.name);
    EXPECT_EQ(info.name, expected[i].name) << "table entry " << i;
    EXPECT_EQ(ShapeOf(info), expected[i].shape) << info.name;
    if (IsKernel(info)) {
      const auto& kernel = *static_cast<const ConvKernel*>(table[i]);
      EXPECT_EQ(KernelDims(kernel), ShapeOf(info)) << info.name;
    } else {
      EXPECT_EQ(static_cast<const std::vector<float>*>(table[i])->size(), static_cast<size_t>(info.count)) << info.name;
    }
  }
  // Group n >= 2 has its kernel at entry 6n - 3; group 1 at entry 1.
  EXPECT_STREQ(kNoteNetArrayInfo[1].name, "note_net_g1_kernel");
  for (int n = 2; n <= kNoteNetGroupCount; ++n)
    EXPECT_STREQ(kNoteNetArrayInfo[6 * n - 3].name, ("note_net_g" + std::to_string(n) + "_kernel").c_str());
  EXPECT_EQ(CheckNoteNetParameters(NoteNetParameterSet()), "");
}

// Run in a process of its own: kernels not filled yet must be zero, and after the fill hold
// the generator's values. Names each array that does not on standard error and exits 0 only
// when all do.
[[noreturn]] void CheckTheFillInAFreshProcess() {
  int faults = 0;
  void* table[kNoteNetArrayCount];
  NoteNetParameterTable(table);
  for (int i = 0; i < kNoteNetArrayCount; ++i) {
    const NoteNetArrayInfo& info = kNoteNetArrayInfo[i];
    const bool right =
        IsKernel(info)
            ? HashOf(*static_cast<const ConvKernel*>(table[i])) ==
                  HashOf(ConvKernel(MakeConvKernel(info.shape[0], info.shape[1], info.shape[2], info.shape[3])))
            : HashOf(*static_cast<const std::vector<float>*>(table[i])) == info.hash;
    if (!right) std::fprintf(stderr, "%s is not as generated before the fill\n", info.name), ++faults;
  }
  InitNoteNetWeights();
  for (int i = 0; i < kNoteNetArrayCount; ++i) {
    const NoteNetArrayInfo& info = kNoteNetArrayInfo[i];
    if (IsKernel(info) && HashOf(*static_cast<const ConvKernel*>(table[i])) != info.hash) {
      std::fprintf(stderr, "%s does not hold the generator's values\n", info.name);
      ++faults;
    }
  }
  std::fflush(stderr);
  std::_Exit(faults == 0 ? 0 : 1);
}

// The fill happens once per process, and other tests of this executable do it first, so the
// check runs in a child that starts the executable afresh (the "threadsafe" death-test style
// re-runs it for this test alone rather than forking this process).
TEST(NoteNetWeights, KernelsAreZeroUntilFilledThenHoldTheGeneratorsValues) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CheckTheFillInAFreshProcess(), ::testing::ExitedWithCode(0), "");
}

// Trained values carry no fixed statistics to compare with; what must hold is that every
// array was filled: no value is NaN, infinite or an untouched zero.
TEST(NoteNetWeights, EveryValueIsFiniteAndNonZero) {
  InitNoteNetWeights();
  void* table[kNoteNetArrayCount];
  NoteNetParameterTable(table);
  auto check = [](const std::vector<float>& values, const char* name) {
    for (size_t i = 0; i < values.size(); ++i) {
      if (!std::isfinite(values[i]) || values[i] == 0.0f) {
        ADD_FAILURE() << name << " holds " << values[i] << " at " << i;
        return;
      }
    }
  };
  for (int i = 0; i < kNoteNetArrayCount; ++i) {
    const NoteNetArrayInfo& info = kNoteNetArrayInfo[i];
    if (!IsKernel(info)) {
      check(*static_cast<const std::vector<float>*>(table[i]), info.name);
      continue;
    }
    for (const auto& o : *static_cast<const ConvKernel*>(table[i]))
      for (const auto& in : o)
        for (const auto& row : in) check(row, info.name);
  }
}

TEST(NoteNetWeights, NetworkRunsOnTheCompiledParameters) {
  InitNoteNetWeights();
  NoteNet net(NoteNetParameterSet(), 96, 12, 1, 1);
  Tensor silence({1, 352, 96});
  const Tensor out = net.ForwardOneThread(&silence);
  EXPECT_EQ(out.shape, (std::vector<int>{1, 88, 18}));
  for (float p : out.data[0][0]) EXPECT_TRUE(p >= 0.0f && p <= 1.0f);
}
