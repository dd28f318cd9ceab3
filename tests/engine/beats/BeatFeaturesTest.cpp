// The beat features: framing, triangular filterbanks, band spectrograms and differences.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/beats/DownbeatDetector.h"
#include "engine/beats/FrameSignal.h"

namespace {
// Checks the beat features step by step, from cutting a signal into frames centred on multiples of
// the hop, through the triangular filters, to the 314 columns of a feature row. Frames of 1024,
// 2048 and 4096 samples give 21, 45 and 91 bands, each set followed by as many differences: 2 *
// (21 + 45 + 91) = 314. One detector, built without loaders, is shared by the tests, which use its
// feature methods and not its network.
DownbeatDetector& Detector() {
  static DownbeatDetector detector{BeatNetMemberLoaders{}};
  return detector;
}

std::vector<int> NoiseSignal(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> value(-8000, 8000);
  std::vector<int> signal(n);
  for (int& x : signal) x = value(rng);
  return signal;
}
}  // namespace

TEST(BeatFeatures, FramesAreCentredOnTheHop) {
  std::vector<std::vector<int>> frames;
  // The count is the samples over the hop, rounded up: 441 samples make one frame, 442 make two,
  // and none make none.
  for (auto [samples, count] : {std::pair{0, 0}, {1, 1}, {441, 1}, {442, 2}, {882, 2}, {883, 3}}) {
    FrameSignal(1024, 441, std::vector<int>(samples, 5), frames);
    EXPECT_EQ(static_cast<int>(frames.size()), count) << samples;
  }
  std::vector<int> ramp(2000);
  // Values start at 1 so that sample 0 can be told from the zeros padded around the signal.
  for (int i = 0; i < 2000; ++i) ramp[i] = i + 1;
  FrameSignal(1024, 441, ramp, frames);
  ASSERT_EQ(frames.size(), 5u);
  for (int j = 0; j < 512; ++j) EXPECT_EQ(frames[0][j], 0) << j;
  for (int j = 512; j < 1024; ++j) EXPECT_EQ(frames[0][j], j - 511) << j;
  EXPECT_EQ(frames[1][0], 0);  // frame 1 starts at sample 441 - 512 = -71
  EXPECT_EQ(frames[1][71], 1);
  EXPECT_EQ(frames[4][1023], 0);  // the last frame runs past the end
  // A block of frames equals the same frames of the whole.
  std::vector<std::vector<int>> block;
  // The last two numbers are a first frame and a count, not an end: of the 10 asked for from frame
  // 3, the 2 that exist come back.
  FrameSignalRange(1024, 441, ramp, 3, 10, block);
  ASSERT_EQ(block.size(), 2u);
  EXPECT_EQ(block[0], frames[3]);
  EXPECT_EQ(block[1], frames[4]);
}

TEST(BeatFeatures, TriangularFiltersSumToOne) {
  const TriangularFilter narrow(1, 2, 3);
  EXPECT_EQ(narrow.start_bin, 1);
  EXPECT_EQ(narrow.coefficients, (std::vector<float>{0.0f, 1.0f}));
  // The corners are start, centre and stop, with the stop bin left out. The heights 0, 0.5, 1, 0.5
  // sum to 2 and are divided by it.
  const TriangularFilter wide(0, 2, 4);
  EXPECT_EQ(wide.coefficients, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.25f}));
}

TEST(BeatFeatures, FilterbanksHaveTheTrainedBands) {
  struct Case {
    int frame_size, bands_per_octave, bands;
    std::array<int, 3> first, last;
  };
  for (const Case& c : {Case{1024, 3, 21, {1, 2, 3}, {206, 259, 327}}, Case{2048, 6, 45, {1, 2, 3}, {583, 654, 734}},
                        Case{4096, 12, 91, {3, 4, 5}, {1386, 1468, 1555}}}) {
    std::vector<TriangularFilter> bank;
    Detector().BuildFilterbank(c.frame_size, c.bands_per_octave, bank);
    ASSERT_EQ(static_cast<int>(bank.size()), c.bands) << c.frame_size;
    // Recovers start, centre and stop from a filter; the centre is the bin of the largest
    // coefficient, the first on a tie. Start 1 with {0, 1} gives {1, 2, 3}.
    auto shape = [](const TriangularFilter& f) {
      int centre = f.start_bin;
      for (size_t k = 0; k < f.coefficients.size(); ++k)
        if (f.coefficients[k] > f.coefficients[centre - f.start_bin]) centre = f.start_bin + static_cast<int>(k);
      return std::array<int, 3>{f.start_bin, centre, f.start_bin + static_cast<int>(f.coefficients.size())};
    };
    EXPECT_EQ(shape(bank.front()), c.first) << c.frame_size;
    EXPECT_EQ(shape(bank.back()), c.last) << c.frame_size;
  }
}

TEST(BeatFeatures, RowsAre314WideWithDifferencesAfterTheirLag) {
  const std::vector<int> signal = NoiseSignal(441 * 20, 1);
  const Tensor features = Detector().Features(signal);
  ASSERT_EQ(features.shape, (std::vector<int>{1, 20, 314}));
  const auto& rows = features.data[0];
  struct Block {
    int first_column, bands, lag;
  };
  // Bands come first in a block, then their differences: the third has bands in columns 132 to 222
  // and differences in 223 to 313, taken against the row two back.
  for (const Block& b : {Block{0, 21, 1}, Block{42, 45, 1}, Block{132, 91, 2}}) {
    for (int t = 0; t < 20; ++t) {
      for (int k = 0; k < b.bands; ++k) {
        const float band = rows[t][b.first_column + k];
        const float diff = rows[t][b.first_column + b.bands + k];
        EXPECT_GE(diff, 0.0f);
        if (t < b.lag) {
          EXPECT_EQ(diff, 0.0f) << b.first_column << " row " << t;
        } else {
          EXPECT_EQ(diff, std::max(0.0f, band - rows[t - b.lag][b.first_column + k]));
        }
      }
    }
  }
  // Noise fills every band of the middle rows.
  for (int column = 0; column < 314; ++column) {
    // The difference columns are left out, since a band that falls gives 0 there even in noise.
    if (column < 21 || (column >= 42 && column < 87) || (column >= 132 && column < 223)) {
      EXPECT_GT(rows[10][column], 0.0f) << column;
    }
  }

  const Tensor silent = Detector().Features(std::vector<int>(441 * 5, 0));
  for (const auto& row : silent.data[0])
    for (float v : row) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(Detector().Features({}).shape, (std::vector<int>{1, 0, 314}));
}

TEST(BeatFeatures, BlockwiseFramingMatchesTheWholeSignal) {
  // More frames than one framing block: the block seams must not show.
  const std::vector<int> signal = NoiseSignal(441 * 2100, 2);
  const Tensor features = Detector().Features(signal);
  std::vector<std::vector<int>> frames;
  FrameSignalRange(4096, 441, signal, 2040, 20, frames);
  std::vector<std::vector<float>> bands;
  Detector().BandSpectrogram(12, frames, bands);
  for (int t = 0; t < 20; ++t)
    for (int k = 0; k < 91; ++k) EXPECT_EQ(features.data[0][2040 + t][132 + k], bands[t][k]);
  // The frames start at 2040, so bands[8] is row 2048 and bands[6] is row 2046: the difference
  // needs the row two back even where a seam lies between them.
  EXPECT_EQ(features.data[0][2048][132 + 91], std::max(0.0f, bands[8][0] - bands[6][0]));
}

TEST(BeatFeatures, TheSameOnAnyNumberOfThreads) {
  // Several framing blocks of every resolution, a last one cut short.
  const std::vector<int> signal = NoiseSignal(441 * 1100 + 17, 4);
  const Tensor one = Detector().Features(signal, 1);
  ASSERT_EQ(one.shape, (std::vector<int>{1, 1101, 314}));
  for (int threads : {2, 5, 16}) EXPECT_EQ(Detector().Features(signal, threads).data, one.data) << threads;
}

TEST(BeatFeatures, IntegerSignalTruncatesAndDoublesHalfRate) {
  const std::vector<float> mono = {-0.9f, 1.9f, -2.5f, 4.0f, 7.0f};
  EXPECT_EQ(DownbeatDetector::IntegerSignal(mono, 44100.0), (std::vector<int>{0, 1, -2, 4}));
  EXPECT_EQ(DownbeatDetector::IntegerSignal(mono, 48000.0), (std::vector<int>{0, 1, -2, 4}));
  // At half rate a midpoint to the next sample follows each kept one, and it is taken before
  // truncation: -2.5 and 4.0 give 0.75, so 0, where the truncated -2 and 4 would give 1. The last
  // sample, 7.0, serves just the midpoint 5.5, so 5.
  EXPECT_EQ(DownbeatDetector::IntegerSignal(mono, 22050.0), (std::vector<int>{0, 0, 1, 0, -2, 0, 4, 5}));
  // The last sample is dropped, so a single one leaves nothing.
  EXPECT_TRUE(DownbeatDetector::IntegerSignal({3.0f}, 44100.0).empty());
  // ceil((n - 1) / 441) frames at 44100 Hz, ceil(2 (n - 1) / 441) at 22050 Hz.
  const std::vector<float> long_mono(1000, 1.0f);
  EXPECT_EQ(FrameCount(441, DownbeatDetector::IntegerSignal(long_mono, 44100.0).size()), 3);
  EXPECT_EQ(FrameCount(441, DownbeatDetector::IntegerSignal(long_mono, 22050.0).size()), 5);
}
