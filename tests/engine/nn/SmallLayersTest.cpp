// Normalisation, pooling, slice, sum and linear layers on hand-made inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/nn/BatchNorm.h"
#include "engine/nn/LayerNorm.h"
#include "engine/nn/LinearLayer.h"
#include "engine/nn/MaxPool.h"
#include "engine/nn/Slice.h"
#include "engine/nn/Sum.h"

namespace {
Tensor Filled(int channels, int rows, int columns, float value) {
  Tensor t({channels, rows, columns});
  for (auto& c : t.data)
    for (auto& r : c)
      for (float& x : r) x = value;
  return t;
}
// Value = 100 * channel + 10 * row + column, to see where every element came from.
Tensor Indexed(int channels, int rows, int columns) {
  Tensor t({channels, rows, columns});
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < columns; ++j) t.data[c][i][j] = 100.0f * c + 10.0f * i + j;
  return t;
}
}  // namespace

TEST(BatchNorm, FoldsStatisticsIntoScaleAndShift) {
  BatchNorm norm({1.0f}, {3.0f}, {2.0f}, {0.5f}, 1e-5f);
  Tensor input = Filled(1, 2, 2, 4.0f);
  // The small constant is added to the variance under the root. The layer's (x - mean) * s + shift
  // is the same as x * s + (shift - mean * s): for 4 that is 3s + 0.5, about 3.964.
  const float s = 2.0f / std::sqrt(3.00001f);
  const Tensor out = norm.Run({&input}, 1);
  EXPECT_EQ(out.shape, input.shape);
  EXPECT_NEAR(out.data[0][1][1], 4.0f * s + 0.5f - s, 1e-6);
}

TEST(LayerNorm, NormalisesEachChannelAndZerosGiveBias) {
  // Gains first, then biases, one of each per channel. Channel 0 stays all zeros, so its variance
  // is 0 and only the bias 0.25 may come out.
  LayerNorm norm({2.0f, 1.0f}, {0.25f, -1.0f});
  Tensor input({2, 1, 2});
  input.data[1][0] = {1.0f, 3.0f};  // mean 2, variance 1
  const Tensor out = norm.Run({&input}, 1);
  EXPECT_EQ(out.data[0][0][0], 0.25f);
  EXPECT_EQ(out.data[0][0][1], 0.25f);
  EXPECT_NEAR(out.data[1][0][0], -1.0f / std::sqrt(1.00001f) - 1.0f, 1e-6);
  EXPECT_NEAR(out.data[1][0][1], 1.0f / std::sqrt(1.00001f) - 1.0f, 1e-6);
}

TEST(MaxPool, ShapesOfTheNoteNetworkAndPaddingNeverWins) {
  MaxPool first({3, 3}, {2, 2}, {1, 1}, 0);
  MaxPool second({2, 2}, {2, 2}, {0, 0}, 0);
  Tensor big({1, 352, 720});
  // Padding adds 2 to each axis and the division rounds down: (352 + 2 - 3) / 2 + 1 = 176 and (720
  // + 2 - 3) / 2 + 1 = 360.
  EXPECT_EQ(first.OutputShape({&big}), (std::vector<int>{1, 176, 360}));
  Tensor mid({1, 176, 360});
  EXPECT_EQ(second.OutputShape({&mid}), (std::vector<int>{1, 88, 180}));

  // Values under -9e10 lose to the pool's own lower limit, so the result is that limit and not the
  // input.
  Tensor low = Filled(1, 3, 3, -1e11f);
  EXPECT_EQ(first.Run({&low}, 1).data[0][0][0], -9e10f);

  Tensor input = Indexed(1, 4, 4);
  input.data[0][1][1] = std::nanf("");
  const Tensor out = first.Run({&input}, 1);
  EXPECT_EQ(out.data[0][0][0], 10.0f);  // window rows 0-1, columns 0-1; NaN never taken
  // This window spans rows and columns 1 to 3, so the NaN is its very first element and still must
  // not hide the 33 in the far corner.
  EXPECT_EQ(out.data[0][1][1], 33.0f);
}

TEST(Slice, CropsWithStepsOnEveryAxis) {
  // Each axis gives step, end and start, with the end left out of the result. An end of -1 means
  // the whole axis, so all 88 rows stay; 159 - 21 leaves 138 columns.
  Slice notes({{1, 1, 0}, {1, -1, 0}, {1, 159, 21}});
  Tensor input = Indexed(2, 88, 180);
  const Tensor out = notes.Run({&input}, 1);
  EXPECT_EQ(out.shape, (std::vector<int>{1, 88, 138}));
  EXPECT_EQ(out.data[0][0][0], 21.0f);
  EXPECT_EQ(out.data[0][87][137], 870.0f + 158.0f);

  Slice odd({{1, -1, 0}, {1, -1, 0}, {2, -1, 1}});
  Tensor line = Indexed(1, 1, 10);
  const Tensor picked = odd.Run({&line}, 1);
  EXPECT_EQ(picked.data[0][0], (std::vector<float>{1, 3, 5, 7, 9}));

  // Three axes need three entries; the lack of them shows when the layer runs, not when it is
  // built.
  Slice too_few({{1, -1, 0}});
  EXPECT_THROW(too_few.Run({&line}, 1), std::out_of_range);
}

TEST(Sum, RepeatsTheShortcutOverWiderOutputs) {
  Sum sum(0);
  Tensor shortcut = Indexed(25, 2, 2);
  Tensor block = Filled(50, 2, 2, 1.0f);
  const Tensor out = sum.Run({&shortcut, &block}, 1);
  EXPECT_EQ(out.shape, (std::vector<int>{50, 2, 2}));
  // Channel 30 of the output takes channel 30 - 25 = 5 of the shortcut, hence the 500. The output
  // has the shape of the last input.
  EXPECT_EQ(out.data[30][1][0], 500.0f + 10.0f + 1.0f);

  const Tensor zeros = sum.Run({&block, &shortcut}, 1);  // 50 then 25 channels: nothing added
  EXPECT_EQ(zeros.shape, (std::vector<int>{25, 2, 2}));
  EXPECT_EQ(zeros.data[3][1][1], 0.0f);

  std::vector<Tensor> members(8, Filled(1, 4, 3, 0.5f));
  std::vector<Tensor*> inputs;
  for (Tensor& m : members) inputs.push_back(&m);
  EXPECT_EQ(sum.Run(inputs, 1).data[0][3][2], 4.0f);
}

TEST(LinearLayer, AppliesTheDenseLayerToEveryRow) {
  LinearLayer linear(0);
  linear.weights_.assign(50, std::vector<float>(3, 0.0f));
  // Weights are indexed by input, then output. Only the last of 50 inputs counts, so a loop that
  // stops short would leave just the bias; the first output is 2 * 1 + 0.5 = 2.5.
  linear.weights_[49] = {1.0f, 2.0f, 3.0f};
  linear.bias_ = {0.5f, 0.0f, -0.5f};
  Tensor input = Filled(1, 7, 50, 2.0f);
  const Tensor out = linear.Run({&input}, 1);
  EXPECT_EQ(out.shape, (std::vector<int>{1, 7, 3}));
  EXPECT_EQ(out.data[0][6], (std::vector<float>{2.5f, 4.0f, 5.5f}));
}
