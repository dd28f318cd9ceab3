// Frames a decoder dropped are put back as silence at their times only where the decode came
// back short by their length: a decoder that kept them, or lost more, is left as it gave.
#include "engine/audio/DroppedFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kRate = 1000;

// Two channels that count up from 1, a frame a step.
std::vector<std::int16_t> Counting(int frames) {
  std::vector<std::int16_t> samples;
  for (int i = 0; i < frames; ++i) samples.insert(samples.end(), 2, std::int16_t(i + 1));
  return samples;
}

}  // namespace

TEST(DroppedFrames, SilenceStandsAtEachDroppedFrameOnlyWhereTheDecodeIsShortByThem) {
  const std::vector<std::pair<double, double>> two = {{0.2, 0.1}, {0.5, 0.05}};
  struct Case {
    const char* name;
    int decoded;  // frames the decoder gave
    double held;  // seconds the tables hold
    bool put_back;
  };
  const Case cases[] = {
      {"short by the frames dropped", 850, 1.0, true},
      {"short by them within the tolerance", 852, 1.0, true},
      // A decoder that trims its encoder's delay at the start only while the stream runs on
      // unbroken (Speex: 349 samples at 32 kHz, 11 ms) keeps it after a page lost.
      {"short by them less an encoder's delay", 861, 1.0, true},
      {"short by them less more than a frame", 880, 1.0, false},
      {"whole: the decoder kept them", 1000, 1.0, false},
      {"short by more than them", 700, 1.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int16_t> samples = Counting(c.decoded);
    const PutBackFrames put =
        PutBackDroppedFrames(samples, 2, kRate, double(c.decoded) / kRate, c.held, two);
    if (!c.put_back) {
      EXPECT_EQ(samples, Counting(c.decoded));
      EXPECT_EQ(put.frames, 0);
      EXPECT_EQ(put.first_at, -1);
      continue;
    }
    EXPECT_EQ(put.frames, 150);
    EXPECT_EQ(put.first_at, 200);
    // The frames before each stand where they were; after, on the file's own timeline.
    std::vector<std::int16_t> expected = Counting(c.decoded);
    expected.insert(expected.begin() + 2 * 200, 2 * 100, 0);
    expected.insert(expected.begin() + 2 * 500, 2 * 50, 0);
    EXPECT_EQ(samples, expected);
  }
}

// Where the decoder's timestamps skipped dropped frames, silence stands for them on the
// timeline already: only those it does not stand for are put back, each loss once.
TEST(DroppedFrames, SilencePlacedAlreadyStandsForTheFramesItCovers) {
  const std::vector<std::pair<double, double>> two = {{0.2, 0.1}, {0.5, 0.05}};
  // The timeline as decoded: the counting frames, with silence placed at `placed`.
  const auto timeline = [](int frames, const PlacedSilence& placed) {
    std::vector<std::int16_t> samples = Counting(frames);
    for (const auto& [at, frames] : placed) {
      EXPECT_LE(2 * at, std::int64_t(samples.size()));
      samples.insert(samples.begin() + 2 * std::min<std::int64_t>(at, std::int64_t(samples.size()) / 2),
                     std::size_t(2 * frames), 0);
    }
    return samples;
  };
  struct Case {
    const char* name;
    int sound;  // frames the decoder gave
    PlacedSilence placed;
    std::int64_t put_frames, put_at;
  };
  const Case cases[] = {
      {"both placed already", 850, {{200, 100}, {500, 50}}, 0, -1},
      {"both in one stretch placed", 700, {{200, 300}}, 0, -1},
      {"the first placed, the second not", 850, {{200, 100}}, 50, 500},
      {"the second placed, the first not", 850, {{400, 50}}, 100, 200},
      {"a stretch placed elsewhere, both dropped unplaced", 750, {{700, 100}}, 150, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int16_t> samples = timeline(c.sound, c.placed);
    const std::vector<std::int16_t> decoded = samples;
    const PutBackFrames put = PutBackDroppedFrames(samples, 2, kRate, double(decoded.size() / 2) / kRate,
                                                   1.0, two, c.placed);
    EXPECT_EQ(put.frames, c.put_frames);
    EXPECT_EQ(put.first_at, c.put_at);
    EXPECT_EQ(samples.size(), 2000u);
  }
}
