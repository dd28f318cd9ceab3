#include "engine/audio/AudioConversion.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

std::vector<std::int16_t> Ramp(int frames, int channels) {
  std::vector<std::int16_t> s(std::size_t(frames) * channels);
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) s[std::size_t(f) * channels + c] = std::int16_t(f * 10 + c);
  return s;
}

}  // namespace

TEST(ResamplePcm16, DownsamplesFromTheFront) {
  auto s = Ramp(3000, 2);
  ResamplePcm16(44100, 48000, 2, s);
  const double step = 48000.0 / 44100.0;
  ASSERT_EQ(s.size(), std::size_t(3000 / step) * 2);
  for (std::size_t i : {std::size_t(0), std::size_t(1), std::size_t(37), s.size() / 2 - 1}) {
    const double p = i * step;
    const int i0 = int(p);
    const double w = p - i0;
    for (int c = 0; c < 2; ++c)
      EXPECT_EQ(s[i * 2 + c], std::int16_t((i0 * 10 + c) * (1 - w) + ((i0 + 1) * 10 + c) * w))
          << "frame " << i;
  }
}

TEST(ResamplePcm16, UpsamplingDoublesAndRepeatsTheLastFrame) {
  auto s = Ramp(1000, 1);
  ResamplePcm16(44100, 22050, 1, s);
  ASSERT_EQ(s.size(), 2000u);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[1], 5);  // halfway between 0 and 10
  EXPECT_EQ(s[200], 1000);
  EXPECT_EQ(s[1998], 9990);
  EXPECT_EQ(s[1999], 9990);  // no frame after the last to lean towards
}

TEST(ResamplePcm16, EqualRatesAndBadArguments) {
  auto s = Ramp(10, 2);
  const auto before = s;
  ResamplePcm16(44100, 44100, 2, s);
  EXPECT_EQ(s, before);
  EXPECT_THROW(ResamplePcm16(44100, 0, 2, s), std::invalid_argument);
  EXPECT_THROW(ResamplePcm16(44100, 48000, 0, s), std::invalid_argument);
  // One frame per second, an hour long: the output would be far beyond any real recording.
  std::vector<std::int16_t> slow(3600 * 8);
  EXPECT_THROW(ResamplePcm16(44100, 1, 8, slow), std::length_error);
}

TEST(FoldChannels, FoldsIntoTwoByChannelParity) {
  struct Case {
    int channels;
    std::vector<std::int16_t> frame;
    std::vector<std::int16_t> folded;
  };
  const Case cases[] = {
      {1, {1234}, {1234}},
      {2, {-5, 7}, {-5, 7}},
      // Each term is divided before summing: 100/3 + 200/3 + 301/3 = 33 + 66 + 100.
      {6, {100, -3000, 200, -3000, 301, -3001}, {199, -3000}},
      {3, {32767, 5, 32767}, {32766, 5}},  // 16383 + 16383
      {6, {-32768, -32768, -32768, -32768, -32768, -32768}, {-32766, -32766}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    int channels = c.channels;
    std::vector<std::int16_t> s;
    for (int f = 0; f < 3; ++f) s.insert(s.end(), c.frame.begin(), c.frame.end());
    FoldChannels(2, channels, s);
    EXPECT_EQ(channels, std::min(c.channels, 2));
    ASSERT_EQ(s.size(), 3 * c.folded.size());
    for (int f = 0; f < 3; ++f)
      for (std::size_t k = 0; k < c.folded.size(); ++k)
        EXPECT_EQ(s[f * c.folded.size() + k], c.folded[k]);
  }
}

TEST(ChooseCropWindow, ClampsTheRequestedRange) {
  // 5 s at 100 frames per second.
  struct Case {
    const char* name;
    bool whole_song;
    double start, stop;
    double expect_start, expect_stop, expect_duration;
    std::int32_t first, count;
  };
  const Case cases[] = {
      {"whole song", true, 1.0, 2.0, 0.0, 5.0, 5.0, 0, 500},
      {"inside", false, 1.0, 2.0, 1.0, 2.0, 1.0, 100, 101},
      {"start after stop keeps the rest", false, 2.0, 1.0, 2.0, 5.0, 3.0, 200, 300},
      {"negative start", false, -1.0, 2.0, 0.0, 2.0, 2.0, 0, 201},
      {"stop beyond the end", false, 4.0, 9.0, 4.0, 5.0, 1.0, 400, 100},
      {"both beyond the end", false, 6.0, 7.0, 0.0, 5.0, 5.0, 0, 500},
      {"one frame", false, 1.0, 1.005, 0.0, 5.0, 5.0, 0, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CropWindow w = ChooseCropWindow(100.0, 500, c.whole_song, c.start, c.stop);
    EXPECT_DOUBLE_EQ(w.start_time, c.expect_start);
    EXPECT_DOUBLE_EQ(w.stop_time, c.expect_stop);
    EXPECT_DOUBLE_EQ(w.duration, c.expect_duration);
    EXPECT_EQ(w.first_frame, c.first);
    EXPECT_EQ(w.frame_count, c.count);
  }
}

TEST(MonoMix, MeanOfChannelsAtRawScale) {
  EXPECT_EQ(MonoMix({-32768, 5, 32767}, 1, 3), (std::vector<float>{-32768.0f, 5.0f, 32767.0f}));
  EXPECT_EQ(MonoMix({100, 201, -4, 4}, 2, 2), (std::vector<float>{150.5f, 0.0f}));
  EXPECT_EQ(MonoMix({1, 2, 3}, 2, 5).size(), 1u);  // never past the samples
}
