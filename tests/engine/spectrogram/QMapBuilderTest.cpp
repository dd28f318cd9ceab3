// Swings of a preview row and the Q values the map derives from them.
#include <gtest/gtest.h>

#include "engine/spectrogram/QMapBuilder.h"

namespace {

// A preview of one bin with frames 0.005 s apart and a Q-map at 0.1 s over the same range.
struct Maps {
  Spectrogram preview;
  Spectrogram q_map;
};

Maps MakeMaps(const std::vector<float>& row) {
  Maps m;
  m.preview.time_step = 0.005;
  const double stop = (row.size() + 0.5) * 0.005;
  m.preview.Init(0, stop, 0.01);  // one bin
  m.preview.data[0] = row;
  m.q_map.time_step = 0.1;
  m.q_map.Init(0, stop, 0.01);
  return m;
}

// A loud row (1.0) with swings of the given height peaking at the given frames.
std::vector<float> RowWithSwings(int frames, const std::vector<int>& peaks, float height) {
  std::vector<float> row(frames, 1.0f);
  for (int p : peaks) {
    row[p] = 1.0f + height;
  }
  return row;
}

}  // namespace

TEST(QMapBuilder, FindsSwings) {
  const std::vector<SpectralPeak> peaks = FindSpectralPeaks({0, 1, 3, 3, 2, 1, 2, 4, 1, 1, 5});
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_EQ(peaks[0].rise_start, 0);
  EXPECT_EQ(peaks[0].peak, 3);
  EXPECT_EQ(peaks[0].fall_end, 5);
  EXPECT_EQ(peaks[0].height, 2.0);
  EXPECT_EQ(peaks[1].rise_start, 5);
  EXPECT_EQ(peaks[1].peak, 7);
  EXPECT_EQ(peaks[1].fall_end, 8);
  EXPECT_EQ(peaks[1].height, 3.0);
  EXPECT_TRUE(FindSpectralPeaks({1, 2, 3}).empty());
  EXPECT_TRUE(FindSpectralPeaks({}).empty());
}

TEST(QMapBuilder, QRuleCases) {
  struct Case {
    const char* what;
    std::vector<int> peaks;
    float height;
    float level;  // of every cell outside the swings
    int q_frame;
    float expected;
  };
  const std::vector<Case> cases = {
      {"two swings only", {190, 200}, 0.5f, 1.0f, 10, 5.0f},
      {"three swings of 0.5 near a loud cell", {190, 200, 210}, 0.5f, 1.0f, 10, 5.3f},
      {"swings beyond 0.4 s", {100, 200, 300}, 0.5f, 1.0f, 10, 5.0f},
      {"huge swings stop at 40", {190, 200, 210}, 1000.0f, 1.0f, 10, 40.0f},
      {"quiet cell amid loud swings", {190, 200, 210}, 0.5f, 0.04f, 9, 5.0f},
  };
  for (const Case& c : cases) {
    std::vector<float> row = RowWithSwings(400, c.peaks, c.height);
    for (float& v : row) v = v - 1.0f + c.level;
    Maps m = MakeMaps(row);
    BuildQMap(m.preview, m.q_map, 5.0, 15.0);
    EXPECT_FLOAT_EQ(m.q_map.data[0][c.q_frame], c.expected) << c.what;
    EXPECT_DOUBLE_EQ(m.q_map.times[c.q_frame], m.preview.times[c.q_frame * 20]) << c.what;
  }
}
