// The song position told to the editor: interpolation in the block table and the stop time.
#include <gtest/gtest.h>

#include "editor/playback/PositionReport.h"

namespace {

int64_t PositionMs(std::vector<BlockTime>& times, int64_t processed_usecs) {
  return static_cast<int64_t>(SongTimeAt(times, PlayedFrames(44100.0, processed_usecs)) * 1000.0);
}

}  // namespace

TEST(PositionReport, InterpolatesBetweenTheFirstTwoBlockBoundaries) {
  struct Case {
    std::vector<BlockTime> table;
    int64_t processed_usecs;
    int64_t position_ms;
    size_t entries_left;
  };
  const std::vector<Case> cases = {
      {{{0, 10.0}, {2048, 10.5}}, 23220, 10250, 2},             // 1024 frames played: halfway
      {{{0, 10.0}, {2048, 10.5}}, 46440, 10500, 2},             // exactly at the second entry: it stays
      {{{0, 10.0}, {2048, 10.5}, {4096, 11.0}}, 46500, 10500, 2},  // 2050 frames: the first is dropped
      {{{40960, 30.0}}, 999999999, 30000, 1},                   // a single entry is never extrapolated
      {{{0, 12.0}, {2048, 10.05}}, 23220, 12000, 2},            // a loop restarts: hold the range's end
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.processed_usecs);
    EXPECT_EQ(PositionMs(c.table, c.processed_usecs), c.position_ms);
    EXPECT_EQ(c.table.size(), c.entries_left);
  }
  EXPECT_EQ(PlayedFrames(44100.0, 23220), 1024);
  std::vector<BlockTime> three = {{0, 10.0}, {2048, 10.5}, {4096, 11.0}};
  EXPECT_NEAR(SongTimeAt(three, 2050), 10.5 + 0.5 * 2.0 / 2048.0, 1e-12);
}

TEST(PositionReport, TheStopTimeAlwaysLiesAfterThePosition) {
  EXPECT_EQ(ReportedStopMs(180.0004, 10250), 180000);
  EXPECT_EQ(ReportedStopMs(12.3456, 1000), 12346);
  EXPECT_EQ(ReportedStopMs(30.0, 30000), 30001);
  EXPECT_EQ(ReportedStopMs(30.0, 31000), 31001);
}
