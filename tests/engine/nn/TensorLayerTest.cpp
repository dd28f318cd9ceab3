// The tensor record, activations, vector routines and Layer::Run's channel dispatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "engine/nn/Activation.h"
#include "engine/nn/Layer.h"

namespace {
// Writes channel + 1 everywhere and records the order of the calls.
class RecordingLayer : public Layer {
 public:
  explicit RecordingLayer(int activation) : Layer(activation) {}
  // at(0) makes an empty input list throw std::out_of_range, which
  // MissingInputOrUnknownActivationThrows relies on.
  std::vector<int> OutputShape(const std::vector<Tensor*>& inputs) override { return inputs.at(0)->shape; }
  void ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) override {
    {
      // Channels may run on several threads at once and share `calls`, so the append is locked.
      // The writes below need no lock, as each call touches only its own channel's rows.
      std::lock_guard<std::mutex> lock(mutex);
      calls.push_back(channel);
    }
    // Subtracting the input's first value lets a test push the result below zero and so see
    // whether the activation ran after this call.
    for (auto& row : output->data[channel])
      for (float& x : row) x = static_cast<float>(channel + 1) - inputs[0]->data[channel][0][0];
  }
  std::mutex mutex;
  std::vector<int> calls;
};
}  // namespace

TEST(Tensor, ConstructsZeroFilledAndReshapeKeepsOverlap) {
  Tensor t({1, 1, 1});
  EXPECT_EQ(t.data[0][0][0], 0.0f);
  t.data[0][0][0] = 5.0f;
  t.Reshape({1, 2, 2});
  EXPECT_EQ(t.shape, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(t.data[0][0][0], 5.0f);
  EXPECT_EQ(t.data[0][0][1], 0.0f);
  EXPECT_EQ(t.data[0][1][0], 0.0f);
  EXPECT_EQ(t.data[0][1][1], 0.0f);
  t.Zero();
  EXPECT_EQ(t.data[0][0][0], 0.0f);
  EXPECT_THROW(Tensor({1, 2}), std::out_of_range);
}

TEST(Activation, ElementWiseFunctions) {
  const auto relu = MakeActivationFunction(kActivationRelu);
  // NaN must pass through ReLU; turning it into 0 would hide a broken value.
  EXPECT_TRUE(std::isnan(relu(std::nanf(""))));
  EXPECT_EQ(relu(-3.0f), 0.0f);
  EXPECT_EQ(relu(2.5f), 2.5f);
  EXPECT_FLOAT_EQ(MakeActivationFunction(kActivationSigmoid)(0.0f), 0.5f);
  EXPECT_FLOAT_EQ(MakeActivationFunction(kActivationTanh)(1.0f), std::tanh(1.0f));
  EXPECT_EQ(MakeActivationFunction(kActivationIdentity)(-7.0f), -7.0f);
  // Softmax needs the sum over a whole row, so no function of a single element can stand for it.
  EXPECT_THROW(MakeActivationFunction(kActivationSoftmax), std::invalid_argument);
}

TEST(Activation, SoftmaxRows) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    std::vector<float> row;
    std::vector<float> expected;
  };
  // e^1000 overflows a float, and two e^-1000 would both be 0 and divide 0 by 0; the expected
  // values hold only if the row is scaled first. A row of nothing but -inf has no largest finite
  // value and gives zeros.
  const Case cases[] = {
      {{0.0f, 0.0f}, {0.5f, 0.5f}},
      {{1000.0f, 0.0f}, {1.0f, 0.0f}},         // large inputs stay finite
      {{-1000.0f, -1000.0f}, {0.5f, 0.5f}},    // so do very negative ones
      {{-inf, -inf}, {0.0f, 0.0f}},
      {{1.0f, 2.0f, 3.0f}, {0.09003057f, 0.24472847f, 0.66524096f}},
  };
  for (const Case& c : cases) {
    std::vector<float> result;
    SoftmaxRow(c.row, result);
    ASSERT_EQ(result.size(), c.expected.size());
    for (size_t i = 0; i < result.size(); ++i) EXPECT_NEAR(result[i], c.expected[i], 1e-6) << c.row[0];
  }
}

TEST(Activation, MatrixVectorProducts) {
  const std::vector<std::vector<float>> m = {{1, 2, 3}, {4, 5, 6}};  // 2 inputs, 3 outputs
  // The 9s must be overwritten, not added to: the first output is 1 * 1 + 10 * 4 = 41. The biased
  // call then reuses the same vector and gives 42.
  std::vector<float> out(3, 9.0f);
  MatrixVectorProduct({1, 10}, m, out);
  EXPECT_EQ(out, (std::vector<float>{41, 52, 63}));
  BiasedMatrixVectorProduct({1, 10}, m, {1, 1, 1}, out);
  EXPECT_EQ(out, (std::vector<float>{42, 53, 64}));
  std::vector<float> short_out(2);
  EXPECT_THROW(MatrixVectorProduct({1, 10}, m, short_out), std::out_of_range);
}

TEST(Layer, RunsChannelsInOrderOrSpreadOverThreads) {
  Tensor input({6, 2, 3});
  RecordingLayer sequential(kActivationRelu);
  const Tensor expected = sequential.Run({&input}, 1);
  EXPECT_EQ(sequential.calls, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(expected.data[5][1][2], 6.0f);

  RecordingLayer parallel(kActivationRelu);
  const Tensor result = parallel.Run({&input}, 4);
  // The order in which threads reach their channels varies from run to run, so only the set is
  // compared: each channel once, none left out.
  std::sort(parallel.calls.begin(), parallel.calls.end());
  EXPECT_EQ(parallel.calls, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(result.data, expected.data);

  // One output channel is computed on the calling thread whatever `threads` says.
  Tensor one({1, 1, 1});
  one.data[0][0][0] = 3.0f;
  RecordingLayer single(kActivationRelu);
  EXPECT_EQ(single.Run({&one}, 4).data[0][0][0], 0.0f);  // ReLU of 1 - 3
  EXPECT_EQ(single.calls, (std::vector<int>{0}));
}

TEST(Layer, MissingInputOrUnknownActivationThrows) {
  RecordingLayer layer(kActivationIdentity);
  EXPECT_THROW(layer.Run({}, 1), std::out_of_range);
  // An unknown activation number is accepted by the constructor and refused only in Run.
  RecordingLayer bad(7);
  Tensor input({1, 1, 1});
  EXPECT_THROW(bad.Run({&input}, 1), std::invalid_argument);
}
