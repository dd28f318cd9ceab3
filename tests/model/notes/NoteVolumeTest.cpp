#include <gtest/gtest.h>

#include "model/notes/Note.h"
#include "model/notes/NoteVolume.h"
#include "model/job/Spectrogram.h"

namespace {
// A tiny spectrogram: three bins at 100, 200 and 400 Hz, frames every 0.01 s from 1.0 s.
struct TinySpectrogram {
  std::vector<double> bins{100.0, 200.0, 400.0};
  std::vector<double> times;
  std::vector<std::vector<float>> data;
  double step = 0.01;
  int frames = 40;

  TinySpectrogram() {
    for (int i = 0; i < frames; ++i) times.push_back(1.0 + i * step);
    data.assign(bins.size(), std::vector<float>(size_t(frames), 0.0f));
  }
  int Volume(double start, double frequency) const {
    return EstimateNoteVolume(start, frequency, bins, times, step, frames, data);
  }
};
}  // namespace

TEST(NoteVolume, EmptySpectrogramGivesOne) {
  EXPECT_EQ(EstimateNoteVolume(1.0, 100.0, {}, {}, 0.01, 0, {}), 1);
  EXPECT_EQ(EstimateNoteVolume(1.0, 100.0, {100.0}, {}, 0.01, 0, {{}}), 1);
}

TEST(NoteVolume, SilenceGivesTheFloorAndFullScaleGives413) {
  TinySpectrogram s;
  EXPECT_EQ(s.Volume(1.1, 100.0), 32);
  s.data[0][10] = 32768.0f;
  EXPECT_EQ(s.Volume(1.1, 100.0), 413);
}

TEST(NoteVolume, ReadsFifteenFramesFromTheOnset) {
  constexpr float kPeak = 8192.0f;  // 0.25 * 127 * 3 + 32.5 -> 127
  struct Case {
    double onset;
    int frame;  // the only loud frame
    int expected;
  } cases[] = {
      {1.105, 10, 127}, {1.105, 24, 127}, {1.105, 25, 32}, {1.105, 9, 32},
      {0.5, 0, 127},    {0.5, 14, 127},   {0.5, 15, 32},   // onset before the first frame
      {1.355, 39, 127},                                    // shorter window at the end
      {2.0, 39, 32},    {1e12, 39, 32},                    // onset after the last frame
  };
  for (const Case& c : cases) {
    TinySpectrogram s;
    s.data[0][size_t(c.frame)] = kPeak;
    EXPECT_EQ(s.Volume(c.onset, 100.0), c.expected) << c.onset << " frame " << c.frame;
  }
}

TEST(NoteVolume, ReadsTheNearestBinOfFundamentalAndSecondHarmonic) {
  constexpr float kPeak = 8192.0f;
  struct Case {
    int loud_bin;
    double frequency;
    int expected;
  } cases[] = {
      {2, 200.0, 127},  // second harmonic at 400 Hz
      {0, 50.0, 127},   // below the lowest bin: bin 0 for both harmonics
      {1, 75.0, 127},   // 150 Hz lies halfway: the tie keeps the upper bin
      {0, 70.0, 127},   // 70 Hz and 140 Hz both nearest to 100 Hz
      {1, 70.0, 32},
      {2, 5000.0, 127}, // above every bin: the last bin
  };
  for (const Case& c : cases) {
    TinySpectrogram s;
    s.data[size_t(c.loud_bin)][12] = kPeak;
    EXPECT_EQ(s.Volume(1.105, c.frequency), c.expected) << c.frequency;
  }
}

TEST(NoteVolume, NoteReadsItsSpectrogram) {
  Spectrogram spectrogram;
  spectrogram.time_step = 0.01;
  spectrogram.Init(0.0, 1.0, 1.0);
  Note note(48, 0.5);
  note.frequency = 440.0;
  EXPECT_EQ(note.EstimateVolume(spectrogram), 32);
  spectrogram.data[size_t(48 + 0)][55] = 32768.0f;  // one bin per key from A0 at bin 0
  EXPECT_EQ(note.EstimateVolume(spectrogram), 413);
  EXPECT_EQ(Note(48, 0.5).EstimateVolume(Spectrogram()), 1);
}
