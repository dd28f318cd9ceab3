// The fast convolution paths against their plain per-channel twins, and FFT against direct.
#include <gtest/gtest.h>

#include <new>
#include <random>

#include "engine/nn/Conv.h"
#include "engine/nn/FFTConv.h"
#include "engine/nn/RealFft.h"
#include "tests/engine/NnTestTools.h"

namespace {
// The plain form: every output channel through ComputeChannel, then the activation.
Tensor ReferenceRun(Layer& layer, Tensor& input) {
  // OutputShape does more than size the tensor: for an FFTConv it also settles fft_size(), as
  // SizesAndKeepsSpectraPerLineLength shows, so keep it ahead of the ComputeChannel calls.
  Tensor out(layer.OutputShape({&input}));
  for (int c = 0; c < out.shape[0]; ++c) layer.ComputeChannel({&input}, c, &out);
  layer.ApplyActivation(out);
  return out;
}

struct ConvCase {
  int out, in, rows, columns;  // kernel
  int height, width;           // input
  bool same;
  std::vector<int> stride;
};
}  // namespace

TEST(Conv, BatchedPathEqualsPlainForm) {
  // The cases cover column and row kernels, a 3x3 one without padding, an even 2x4 one whose
  // padding cannot be equal on both sides, and a stride of 2. The 1x45 kernel is longer than its
  // 30-column line, so no position has all its taps inside the input.
  const ConvCase cases[] = {
      {3, 1, 7, 1, 20, 9, true, {1, 1}},   {4, 3, 1, 7, 6, 17, true, {1, 1}},  {3, 2, 5, 1, 11, 4, true, {1, 1}},
      {3, 2, 1, 5, 4, 11, true, {1, 1}},   {2, 3, 9, 1, 12, 5, true, {1, 1}},  {2, 3, 1, 9, 5, 12, true, {1, 1}},
      {2, 3, 1, 45, 3, 30, true, {1, 1}},  {3, 2, 3, 3, 8, 7, false, {1, 1}}, {2, 2, 2, 4, 6, 9, true, {1, 1}},
      {2, 2, 3, 3, 9, 8, true, {2, 2}},
  };
  std::mt19937 rng(11);
  for (const ConvCase& c : cases) {
    const ConvKernel kernel = RandomKernel(rng, c.out, c.in, c.rows, c.columns);
    const std::vector<float> bias = RandomVector(rng, c.out, -1.0f, 1.0f);
    Conv conv(kernel, bias, 1, c.same, c.stride);
    Tensor input = RandomTensor(rng, c.in, c.height, c.width);
    const Tensor fast = conv.Run({&input}, 1);
    const Tensor plain = ReferenceRun(conv, input);
    // ASSERT ends the test on a shape mismatch, before the values of two tensors of different
    // sizes are compared.
    ASSERT_EQ(fast.shape, plain.shape);
    EXPECT_LT(MaxAbsDifference(fast, plain), 1e-5) << c.rows << "x" << c.columns;
  }
}

TEST(Conv, ARunOnAGivenUpInputFreesItAndKeepsEveryValue) {
  // The note network's second block: its input is freed before its output (twice the size)
  // is made, on each of the worker threads at once.
  const ConvCase cases[] = {
      {4, 3, 1, 7, 6, 17, true, {1, 1}}, {3, 2, 5, 1, 11, 4, true, {1, 1}},
      {3, 2, 3, 3, 8, 7, false, {1, 1}}, {2, 2, 3, 3, 9, 8, true, {2, 2}},
  };
  std::mt19937 rng(12);
  for (const ConvCase& c : cases) {
    const ConvKernel kernel = RandomKernel(rng, c.out, c.in, c.rows, c.columns);
    const std::vector<float> bias = RandomVector(rng, c.out, -1.0f, 1.0f);
    Conv conv(kernel, bias, 1, c.same, c.stride);
    const Tensor input = RandomTensor(rng, c.in, c.height, c.width);
    for (int threads : {1, 3}) {
      // The input stays const and each run gets a fresh copy, because the second run consumes the
      // tensor it is given and the next thread count needs the same values again.
      Tensor kept = input;
      const Tensor expected = conv.Run({&kept}, threads);
      Tensor given = input;
      const Tensor taken = conv.Run(std::move(given), threads);
      EXPECT_EQ(taken.shape, expected.shape);
      // Exact equality, not a tolerance: giving the input up may change when memory is freed, but
      // not one bit of the result.
      EXPECT_EQ(taken.data, expected.data) << c.rows << "x" << c.columns << ", " << threads;
      // Reading `given` after the move is intended, to see that its data is gone. This is asked
      // only of one thread at stride 1; the other combinations are held to equal values alone.
      if (threads == 1 && c.stride[0] == 1) {
        EXPECT_TRUE(given.data.empty()) << c.rows << "x" << c.columns;
      }
    }
  }
}

TEST(Conv, ShapesAndEdges) {
  const ConvKernel kernel = MakeConvKernel(1, 1, 7, 1);
  const std::vector<float> bias = {0.0f};
  Tensor tall({1, 352, 3});
  // With padding the 352 rows stay; without it a 7-tap kernel fits at 352 - 7 + 1 = 346 positions.
  EXPECT_EQ(Conv(kernel, bias, 0, true, {1, 1}).OutputShape({&tall}), (std::vector<int>{1, 352, 3}));
  EXPECT_EQ(Conv(kernel, bias, 0, false, {1, 1}).OutputShape({&tall}), (std::vector<int>{1, 346, 3}));

  // A 1x5 kernel at column 0 sums only the taps inside the input.
  ConvKernel wide = MakeConvKernel(1, 1, 1, 5);
  // Each tap is its own power of ten, so the digits of a sum tell which taps were used.
  wide[0][0][0] = {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f};
  Tensor ones({1, 1, 4});
  ones.data[0][0] = {1.0f, 1.0f, 1.0f, 1.0f};
  const Tensor out = Conv(wide, bias, 0, true, {1, 1}).Run({&ones}, 1);
  // Two columns are padded on each side. At column 0 taps 2 to 4 meet the input: 100 + 1000 +
  // 10000 = 11100. At column 3 taps 0 to 2 do: 1 + 10 + 100 = 111. A flipped kernel would swap the
  // two results.
  EXPECT_EQ(out.data[0][0][0], 11100.0f);
  EXPECT_EQ(out.data[0][0][3], 111.0f);
}

// Every kernel line the network runs through the FFT, and the direct ones for good measure,
// at the network's channel counts; inputs short enough that every position is near an edge.
TEST(FFTConv, EqualsDirectConvolutionForTheNetworkKernels) {
  struct Shape {
    int out, in, rows, columns, height, width;
  };
  // The last shape puts 41 taps over 17 rows, so the kernel reaches past both ends of the line at
  // once.
  const Shape shapes[] = {
      {50, 50, 21, 1, 88, 3}, {50, 50, 31, 1, 88, 3}, {50, 50, 41, 1, 88, 3}, {50, 50, 1, 11, 2, 180},
      {50, 50, 1, 9, 2, 37},  {50, 50, 9, 1, 19, 2},  {50, 50, 1, 5, 2, 7},   {2, 50, 1, 45, 2, 50},
      {25, 12, 1, 7, 2, 13},  {12, 1, 7, 1, 5, 2},    {50, 50, 41, 1, 17, 2},
  };
  std::mt19937 rng(5);
  for (const Shape& s : shapes) {
    const ConvKernel kernel = RandomKernel(rng, s.out, s.in, s.rows, s.columns);
    const std::vector<float> bias = RandomVector(rng, s.out, -1.0f, 1.0f);
    Tensor input = RandomTensor(rng, s.in, s.height, s.width);
    Conv direct(kernel, bias, 0, true, {1, 1});
    FFTConv fft(kernel, bias, 0, true);
    const Tensor expected = direct.Run({&input}, 1);
    const Tensor got = fft.Run({&input}, 1);
    ASSERT_EQ(got.shape, expected.shape);
    // The bound is ten times looser than between the two direct forms, since a transform there and
    // back adds rounding of its own.
    EXPECT_LT(MaxAbsDifference(got, expected), 1e-4) << s.rows << "x" << s.columns << " over " << s.height << "x"
                                                     << s.width;
  }
}

TEST(FFTConv, PlainFormAndThreadsAgreeWithBatchedPath) {
  std::mt19937 rng(9);
  // Both line directions are run. Along the rows the 11 taps exceed the 9 rows of the input; along
  // the columns they fit into its 14.
  for (bool along_rows : {true, false}) {
    const ConvKernel kernel = along_rows ? RandomKernel(rng, 3, 4, 11, 1) : RandomKernel(rng, 3, 4, 1, 11);
    const std::vector<float> bias = RandomVector(rng, 3, -1.0f, 1.0f);
    Tensor input = RandomTensor(rng, 4, 9, 14);
    FFTConv fft(kernel, bias, 1, true);
    const Tensor batched = fft.Run({&input}, 1);
    EXPECT_LT(MaxAbsDifference(ReferenceRun(fft, input), batched), 1e-5);
    // Four threads for three output channels: having more threads than channels must not change
    // the result.
    EXPECT_LT(MaxAbsDifference(fft.Run({&input}, 4), batched), 1e-5);
    Conv direct(kernel, bias, 1, true, {1, 1});
    EXPECT_LT(MaxAbsDifference(direct.Run({&input}, 1), batched), 1e-4);
  }
}

TEST(FFTConv, ValidOutputIsTheValidCorrelation) {
  std::mt19937 rng(3);
  const ConvKernel kernel = RandomKernel(rng, 2, 3, 7, 1);
  const std::vector<float> bias = RandomVector(rng, 2, -1.0f, 1.0f);
  Tensor input = RandomTensor(rng, 3, 20, 4);
  FFTConv fft(kernel, bias, 0, false);
  Conv direct(kernel, bias, 0, false, {1, 1});
  const Tensor got = fft.Run({&input}, 1);
  // Only the axis the kernel runs along shrinks: 20 - 7 + 1 = 14 rows, while the 4 columns stay.
  EXPECT_EQ(got.shape, (std::vector<int>{2, 14, 4}));
  EXPECT_LT(MaxAbsDifference(got, direct.Run({&input}, 1)), 1e-4);
}

TEST(FFTConv, SizesAndKeepsSpectraPerLineLength) {
  std::mt19937 rng(1);
  const ConvKernel rows41 = RandomKernel(rng, 2, 2, 41, 1);
  const ConvKernel columns11 = RandomKernel(rng, 2, 2, 1, 11);
  const std::vector<float> bias = {0.0f, 0.0f};
  FFTConv along_rows(rows41, bias, 0, true);
  Tensor keys({2, 88, 4});
  // Working out the shape is enough to settle the transform size; no Run is needed. A full
  // convolution of 88 rows with 41 taps has 88 + 41 - 1 = 128 points, which a transform of 128
  // just holds.
  along_rows.OutputShape({&keys});
  EXPECT_EQ(along_rows.fft_size(), 128);
  FFTConv along_columns(columns11, bias, 0, true);
  Tensor steps({2, 3, 180});
  along_columns.OutputShape({&steps});
  // Here 180 + 11 - 1 = 190 points no longer fit 128, so the next power of two is expected.
  EXPECT_EQ(along_columns.fft_size(), 256);

  // The second run has the same line length and must reuse the kernel spectra of the first, so the
  // count stays at 1. The 300-column input below needs 310 points, hence size 512 and a second
  // set.
  along_columns.Run({&steps}, 1);
  along_columns.Run({&steps}, 1);
  EXPECT_EQ(along_columns.spectra_made(), 1);
  Tensor longer({2, 3, 300});
  along_columns.Run({&longer}, 1);
  EXPECT_EQ(along_columns.fft_size(), 512);
  EXPECT_EQ(along_columns.spectra_made(), 2);

  // A copy shares the kernel but makes its own spectra.
  FFTConv copy(along_columns);
  EXPECT_EQ(copy.spectra_made(), 0);
  EXPECT_EQ(copy.Run({&longer}, 1).data, along_columns.Run({&longer}, 1).data);
}

TEST(FFTConv, SingleTapScalesTheLine) {
  ConvKernel kernel = MakeConvKernel(1, 1, 1, 1);
  kernel[0][0][0][0] = 2.0f;
  const std::vector<float> bias = {0.5f};
  // A 1x1 kernel has no direction of its own, and each value becomes 2x + 0.5: -2 gives -3.5.
  FFTConv fft(kernel, bias, 0, true);
  Tensor input({1, 2, 3});
  input.data[0] = {{1.0f, -2.0f, 3.0f}, {0.0f, 4.0f, -1.0f}};
  const Tensor out = fft.Run({&input}, 1);
  const std::vector<std::vector<float>> expected = {{2.5f, -3.5f, 6.5f}, {0.5f, 8.5f, -1.5f}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(out.data[0][i][j], expected[i][j], 1e-5);
}

TEST(FFTConv, PlanThatCannotBeMadeThrowsBadAlloc) {
  // kissfft makes no real-transform plan of odd size; the failure must reach the worker pool.
  EXPECT_THROW(RealFft(7, false), std::bad_alloc);
  EXPECT_NO_THROW(RealFft(8, true));
}
