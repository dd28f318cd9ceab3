// Detections in near silence: the level floor that the detector applies before merging.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/notes/AudibleLevel.h"

namespace {
constexpr double kRate = 44100.0;

// A stretch of a 440 Hz tone whose RMS is `db` dB under full scale.
void AppendTone(std::vector<float>& mono, double seconds, double db) {
  const double amplitude = 32768.0 * std::sqrt(2.0) * std::pow(10.0, db / 20.0);
  const size_t n = size_t(seconds * kRate);
  for (size_t i = 0; i < n; ++i) mono.push_back(float(amplitude * std::sin(2 * M_PI * 440.0 * i / kRate)));
}

// Triangular dither of one 16-bit step, as renders and recordings end in (about -93 dBFS).
void AppendDither(std::vector<float>& mono, double seconds) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> step(0, 1);
  for (size_t i = 0; i < size_t(seconds * kRate); ++i) mono.push_back(float(step(random) - step(random)));
}

Note At(double time) {
  Note note;
  note.start_time = time;
  return note;
}
}  // namespace

TEST(AudibleLevel, KeepsSoftNotesAndDropsTheSilenceAroundThem) {
  // ff for 1 s, silence, a pianissimo 45 dB under it, silence.
  std::vector<float> mono;
  AppendTone(mono, 1.0, -15.0);
  AppendDither(mono, 1.0);
  AppendTone(mono, 1.0, -60.0);
  AppendDither(mono, 1.0);
  for (double start : {0.0, 12.5}) {
    SCOPED_TRACE(start);
    const AudibleLevel level(mono, kRate, start);
    const struct {
      double time;
      bool audible;
    } cases[] = {
        {0.5, true},   {1.04, true},  // the ff, and an onset read a few frames late
        {1.5, false},                 // the silence after it
        {1.96, true},                 // just before the pianissimo begins
        {2.5, true},   {3.5, false},  {3.99, false},
        {-1.0, true},  {9.0, false},  // beyond the signal: its first and last blocks
    };
    for (const auto& c : cases) EXPECT_EQ(level.Audible(start + c.time), c.audible) << c.time;
  }
}

TEST(AudibleLevel, FloorFollowsTheSongAboveAnAbsoluteFloor) {
  // Loud music with a murmur 75 dB under it: far below anything played with it.
  std::vector<float> loud;
  AppendTone(loud, 2.0, -5.0);
  AppendTone(loud, 0.5, -80.0);
  EXPECT_FALSE(AudibleLevel(loud, kRate, 0.0).Audible(2.25));
  // The same murmur in a quiet song is music...
  std::vector<float> quiet;
  AppendTone(quiet, 2.0, -40.0);
  AppendTone(quiet, 0.5, -80.0);
  EXPECT_TRUE(AudibleLevel(quiet, kRate, 0.0).Audible(2.25));
  // ...and a file of nothing but dither holds nothing to hear anywhere.
  std::vector<float> dither;
  AppendDither(dither, 3.0);
  const AudibleLevel silent(dither, kRate, 0.0);
  for (double t : {0.0, 1.0, 2.9}) EXPECT_FALSE(silent.Audible(t)) << t;
}

TEST(AudibleLevel, DropInaudibleDetectionsKeepsTheRestInOrder) {
  std::vector<float> mono;
  AppendTone(mono, 1.0, -20.0);
  AppendDither(mono, 2.0);
  AppendTone(mono, 1.0, -20.0);
  std::vector<Note> detections = {At(0.2), At(1.5), At(0.9), At(2.5), At(3.2)};
  DropInaudibleDetections(AudibleLevel(mono, kRate, 0.0), detections);
  ASSERT_EQ(detections.size(), 3u);
  EXPECT_EQ(detections[0].start_time, 0.2);
  EXPECT_EQ(detections[1].start_time, 0.9);
  EXPECT_EQ(detections[2].start_time, 3.2);
  // Without a signal (a job whose audio is not kept) nothing is dropped.
  std::vector<Note> kept = {At(0.2), At(1.5)};
  DropInaudibleDetections(AudibleLevel({}, kRate, 0.0), kept);
  EXPECT_EQ(kept.size(), 2u);
}
