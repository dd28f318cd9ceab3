// Axes, levels and scaling of the spectrogram record.
#include <gtest/gtest.h>

#include <cmath>

#include "model/tables/PianoKeys.h"
#include "model/job/Spectrogram.h"

namespace {
Spectrogram Made(double start, double stop, double bins_per_key, double time_step = 0.01) {
  Spectrogram s;
  s.time_step = time_step;
  s.Init(start, stop, bins_per_key);
  return s;
}
}  // namespace

TEST(Spectrogram, FourBinsPerKeyIsKeyAligned) {
  const Spectrogram s = Made(0, 10, 4);
  ASSERT_EQ(s.bin_count, 352);
  ASSERT_EQ(s.frame_count, 1000);
  EXPECT_DOUBLE_EQ(s.times[999], 9.99);
  // With four bins per key, key k is centred on bin 2 + 4k: A0 on bin 2, key 48 (440 Hz) on 194,
  // C8 on 350. The relative positions below point at the middle of a bin, hence the extra 0.5.
  EXPECT_NEAR(s.frequencies[2], key_frequencies[0], 1e-9);
  EXPECT_NEAR(s.frequencies[350], key_frequencies[87], 1e-9);
  EXPECT_NEAR(s.frequencies[2 + 48 * 4], 440.0, 0.1);
  ASSERT_EQ(s.data.size(), 352u);
  for (const auto& row : s.data) ASSERT_EQ(row.size(), 1000u);
  EXPECT_DOUBLE_EQ(s.a0_position, 2.5 / 352);
  EXPECT_DOUBLE_EQ(s.c8_position, 350.5 / 352);
  ASSERT_EQ(s.harmonic_offsets.size(), 20u);
  EXPECT_EQ(s.harmonic_offsets[0], 0.0);
  EXPECT_DOUBLE_EQ(s.harmonic_offsets[1], s.bins_per_octave);
  EXPECT_NEAR(s.bins_per_octave, 48.0, 0.01);
}

TEST(Spectrogram, PreviewLayout) {
  const Spectrogram s = Made(0, 1, 0.602, 0.005);
  ASSERT_EQ(s.bin_count, 53);
  EXPECT_NEAR(s.frequencies[0], key_frequencies[0], 1e-9);
  const double ratio = s.frequencies[1] / s.frequencies[0];
  // Dividing the logarithms turns a frequency ratio into a distance in bins. C8 lies 87 * 0.602 =
  // 52.374 bins above A0, which is 0.374 above the last bin, 52.
  EXPECT_NEAR(std::log(key_frequencies[87] / s.frequencies[52]) / std::log(ratio), 0.374, 1e-6);
  EXPECT_DOUBLE_EQ(s.a0_position, 0.5 / 53);
}

TEST(Spectrogram, EmptyOrReversedRangeHasOneFrame) {
  // A stop at or before the start still yields one frame at the start time, so the rows are not
  // empty.
  for (double stop : {2.0, 1.0}) {
    const Spectrogram s = Made(2, stop, 1);
    ASSERT_EQ(s.frame_count, 1);
    EXPECT_EQ(s.times, std::vector<double>{2.0});
    EXPECT_EQ(s.data[0].size(), 1u);
  }
}

TEST(Spectrogram, LevelsCompressionAndScale) {
  Spectrogram silent = Made(0, 1, 1);
  silent.low_percentile = 97;
  silent.high_percentile = 98;
  silent.ComputeLevels();
  EXPECT_TRUE(silent.levels_known);
  // A silent map gets the range 0 to 1 instead of an empty one.
  EXPECT_EQ(silent.min_level, 0.0f);
  EXPECT_EQ(silent.max_level, 1.0f);
  EXPECT_EQ(silent.low_level, 0.0f);
  EXPECT_EQ(silent.high_level, 1.0f);

  Spectrogram s = Made(0, 1, 1);
  // The regular cells reach 87 * 1000 + 99 = 87099, so a high level below 1e5 proves that the
  // single 1e6 cell did not pull the percentile up.
  for (int b = 0; b < s.bin_count; ++b)
    for (int f = 0; f < s.frame_count; ++f) s.data[b][f] = static_cast<float>(b * 1000 + f);
  s.data[1][1] = 1e6f;  // an odd cell: counts for the maximum, not for the percentiles
  s.low_percentile = 50;
  s.high_percentile = 90;
  s.ComputeLevels();
  EXPECT_EQ(s.min_level, 0.0f);
  EXPECT_EQ(s.max_level, 1e6f);
  EXPECT_LT(s.high_level, 1e5f);
  EXPECT_LT(s.low_level, s.high_level);
  // Levels up to low_level pass unchanged; those above are squeezed so that max_level lands on
  // high_level.
  EXPECT_EQ(s.CompressLevel(s.low_level), s.low_level);
  EXPECT_EQ(s.CompressLevel(s.low_level * 0.5f), s.low_level * 0.5f);
  EXPECT_FLOAT_EQ(s.CompressLevel(s.max_level), s.high_level);

  const float high = s.high_level;
  s.Scale(2.0);
  EXPECT_EQ(s.high_level, 2 * high);
  EXPECT_EQ(s.data[1][1], 2e6f);
  EXPECT_EQ(s.gain, 2.0);

  // Without ComputeLevels the level fields hold nothing measured, so Scale leaves them alone and
  // changes the gain only.
  Spectrogram unknown = Made(0, 1, 1);
  unknown.low_level = 3;
  unknown.Scale(0.5);
  EXPECT_EQ(unknown.low_level, 3.0f);
  EXPECT_EQ(unknown.gain, 0.5);
}

TEST(Spectrogram, ClearKeepsSettings) {
  Spectrogram s = Made(0, 1, 4);
  s.q = 12;
  s.passes = 2;
  s.low_percentile = 97;
  s.name = "Q-map";
  s.Scale(3);
  s.ComputeLevels();
  s.Clear();
  EXPECT_TRUE(s.data.empty());
  EXPECT_TRUE(s.frequencies.empty());
  EXPECT_TRUE(s.times.empty());
  EXPECT_EQ(s.gain, 1.0);
  EXPECT_FALSE(s.levels_known);
  EXPECT_EQ(s.q, 12);
  EXPECT_EQ(s.bins_per_key, 4);
  EXPECT_EQ(s.time_step, 0.01);
  EXPECT_EQ(s.passes, 2);
  // The counts outlive the arrays they describe, so after Clear they must not be used as bounds
  // for indexing data, times or frequencies.
  EXPECT_EQ(s.bin_count, 352);
  EXPECT_EQ(s.frame_count, 100);
  EXPECT_EQ(s.low_percentile, 97.0f);
  EXPECT_EQ(s.name, "Q-map");
}
