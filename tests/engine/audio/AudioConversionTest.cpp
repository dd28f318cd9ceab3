#include "engine/audio/AudioConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

std::vector<std::int16_t> Ramp(int frames, int channels) {
  std::vector<std::int16_t> s(std::size_t(frames) * channels);
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) s[std::size_t(f) * channels + c] = std::int16_t(f * 10 + c);
  return s;
}

}  // namespace

// Two channels of sines: amplitude a at frequency f on the left, a at f2 on the right.
std::vector<std::int16_t> Sines(int rate, int frames, double a, double f, double f2) {
  std::vector<std::int16_t> s(std::size_t(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    s[std::size_t(i) * 2] = std::int16_t(std::lround(a * std::sin(2 * M_PI * f * i / rate)));
    s[std::size_t(i) * 2 + 1] = std::int16_t(std::lround(a * std::sin(2 * M_PI * f2 * i / rate)));
  }
  return s;
}

TEST(ResamplePcm16, KeepsTheBandAndRemovesWhatWouldFoldIntoIt) {
  // Output frame n stands for source time n / target: a sine in the pass band (to 18 kHz)
  // comes out as the same sine sampled at the new rate, undamped, and one far above the new
  // Nyquist frequency, which would fold into the band, comes out as silence.
  struct Case {
    int source;
    double frequency;
    bool kept;
  } cases[] = {{48000, 1000.0, true},  {48000, 15000.0, true}, {48000, 17500.0, true},
               {22050, 5000.0, true},  {96000, 30000.0, false}, {8000, 3000.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " Hz, " << c.frequency << " Hz");
    const int frames = c.source / 2;
    auto s = Sines(c.source, frames, 20000.0, c.frequency, 440.0);
    ResamplePcm16(44100, c.source, 2, s);
    ASSERT_EQ(s.size(), std::size_t(std::int64_t(frames) * 44100 / c.source) * 2);
    double error = 0.0, right_error = 0.0;
    std::size_t count = 0;
    for (std::size_t n = 2000; n + 2000 < s.size() / 2; ++n, ++count) {  // away from the edges
      const double left = c.kept ? 20000.0 * std::sin(2 * M_PI * c.frequency * n / 44100.0) : 0.0;
      error += std::pow(s[n * 2] - left, 2);
      right_error += std::pow(s[n * 2 + 1] - 20000.0 * std::sin(2 * M_PI * 440.0 * n / 44100.0), 2);
    }
    EXPECT_LT(std::sqrt(error / count), 2.0);
    EXPECT_LT(std::sqrt(right_error / count), 1.0);
  }
}

TEST(ResamplePcm16, LengthsConstantsAndFullScale) {
  // 22050 Hz gives exactly twice the frames, 48000 Hz the whole frames of 44100 / 48000.
  std::vector<std::int16_t> up(1000, 1234);
  ResamplePcm16(44100, 22050, 1, up);
  ASSERT_EQ(up.size(), 2000u);
  // A constant stays exactly constant, but for the edges, beyond which is silence.
  for (std::size_t i = 40; i < 1960; ++i) ASSERT_EQ(up[i], 1234) << i;
  auto down = Ramp(3000, 2);
  ResamplePcm16(44100, 48000, 2, down);
  EXPECT_EQ(down.size(), std::size_t(3000 * 44100 / 48000) * 2);
  // A full-scale square wave rings past full scale: clamped, never wrapped round.
  std::vector<std::int16_t> square(4800);
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 48) % 2 ? -32768 : 32767;
  ResamplePcm16(44100, 48000, 1, square);
  for (std::size_t n = 20; n + 20 < square.size(); ++n) {
    const double t = double(n) * 48000.0 / 44100.0;
    const bool high = (std::size_t(t) / 48) % 2 == 0;
    const double from_edge = std::min(std::fmod(t, 48.0), 48.0 - std::fmod(t, 48.0));
    if (from_edge > 3.0) {
      EXPECT_EQ(square[n] > 0, high) << n;
    }
  }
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
