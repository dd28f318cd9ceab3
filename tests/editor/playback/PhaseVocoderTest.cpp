// The phase vocoder's peak picking and its accumulators.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "editor/playback/PhaseVocoder.h"

TEST(PhaseVocoder, PeaksAreStrictlyLouderThanTheirNeighboursAndTheScanSkipsOnAfterOne) {
  struct Case {
    const char* name;
    std::vector<double> magnitude;
    std::vector<int32_t> peaks;
  };
  const std::vector<Case> cases = {
      {"a peak at bin 0 hides bins 3 and 4", {5, 0, 0, 3, 0, 0, 0, 0, 0, 0}, {0}},
      {"after a peak at bin 1 the scan goes on at 5", {0, 5, 0, 0, 3, 0, 0, 0, 0, 0}, {1}},
      {"equal neighbours are neither a peak", {0, 0, 4, 4, 0, 0, 0, 0, 0, 0}, {}},
      {"a flat run has none", {1, 1, 1, 1, 1, 1, 1, 1}, {}},
      {"the last bin is compared with the two below it", {0, 0, 0, 0, 0, 0, 1, 2}, {7}},
      {"peaks three apart are both found", {0, 0, 6, 0, 0, 7, 0, 0, 0, 0}, {2, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PhaseVocoder::FindPeaks(c.magnitude, static_cast<int32_t>(c.magnitude.size()) - 1), c.peaks);
  }
}

TEST(PhaseVocoder, SilenceAddsNothingAndWhatTheAccumulatorsHoldStillComesOut) {
  const std::atomic<bool> audio_on{true}, audio_off{false};
  std::vector<int16_t> tone(3 * 4096);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(8000 * std::sin(0.05 * i));
  PhaseVocoder vocoder;
  vocoder.Reset(1);
  ASSERT_TRUE(vocoder.ProcessBlock(tone, static_cast<int32_t>(tone.size()), 0, 1.0, 2048, true, audio_on));
  // The first frame passes unchanged: the windowed input, within rounding.
  for (int i : {100, 1024, 2048, 3000})
    EXPECT_NEAR(vocoder.Accumulator(0)[i], tone[i] * vocoder.Window()[i], 1.0) << i;
  vocoder.Shift();
  const std::vector<int32_t> held = vocoder.Accumulator(0);
  // With the song switched off the frame is silent: no peak, nothing added.
  ASSERT_TRUE(vocoder.ProcessBlock(tone, static_cast<int32_t>(tone.size()), 2048, 1.0, 2048, false, audio_off));
  EXPECT_EQ(vocoder.Accumulator(0), held);
  // A frame reaching past the end of the samples reads what is there and zeros after it.
  const std::vector<int16_t> silence(4096, 0);
  ASSERT_TRUE(vocoder.ProcessBlock(silence, 4096, 4000, 1.0, 2048, false, audio_on));
  EXPECT_EQ(vocoder.Accumulator(0), held);
}
