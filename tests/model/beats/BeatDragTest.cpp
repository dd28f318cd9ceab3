// Dragging beats: moved sets, anchors, limits and the move.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/model/JobFixtures.h"
#include "model/job/TranscriptionJob.h"

namespace {
// Two 4/4 measures with beats 0.5 s apart: indices 0 and 4 are the downbeats at 0 s and 2 s, and
// index 8 closes the list at 4 s.
std::shared_ptr<TranscriptionJob> TwoMeasures() {
  auto job = fixtures::MakeJob();
  std::vector<Beat> beats;
  for (int i = 0; i < 8; ++i) beats.emplace_back(i % 4 + 1, i * 0.5);
  beats.emplace_back(1, 4.0);
  beats[0].time_signature_top = 4;
  beats[0].time_signature_bottom = 4;
  job->beats_analyzer.SetBeats(beats);
  return job;
}
}  // namespace

TEST(BeatDrag, MovedSetsAndAnchors) {
  auto job = TwoMeasures();
  BeatsAnalyzer& ba = job->beats_analyzer;
  // An inner beat moves alone, held between its direct neighbours at 0.5 s and 1.5 s.
  EXPECT_EQ(ba.BeatsMovedWith(2, false), (std::set<size_t>{2}));
  EXPECT_EQ(ba.BeatNeighbourTimes(2), std::make_pair(0.5, 1.5));
  // A downbeat carries the inner beats of the measure before and its own measure.
  EXPECT_EQ(ba.BeatsMovedWith(4, false), (std::set<size_t>{1, 2, 3, 4, 5, 6, 7}));
  // The anchors of a downbeat are the downbeats on either side, not the adjacent beats.
  EXPECT_EQ(ba.BeatNeighbourTimes(4), std::make_pair(0.0, 4.0));
  EXPECT_EQ(ba.BeatsMovedWith(8, false), (std::set<size_t>{5, 6, 7, 8}));
  // With the flag set, the dragged beat takes along everything after it and nothing before it.
  EXPECT_EQ(ba.BeatsMovedWith(6, true), (std::set<size_t>{6, 7, 8}));
  const auto first = ba.BeatNeighbourTimes(0);
  EXPECT_TRUE(std::isinf(first.first) && first.first < 0);
  EXPECT_TRUE(std::isinf(ba.BeatNeighbourTimes(8).second));
  EXPECT_THROW(ba.BeatNeighbourTimes(9), std::out_of_range);
}

TEST(BeatDrag, LimitsKeepBeatsApartAndNeverExcludeTheCurrentTime) {
  auto job = TwoMeasures();
  BeatsAnalyzer& ba = job->beats_analyzer;
  const auto inner = ba.BeatDragLimits(2, ba.BeatNeighbourTimes(2), false, {2});
  // A gap of 0.01 s is kept to each anchor: 0.5 + 0.01 and 1.5 - 0.01.
  EXPECT_DOUBLE_EQ(inner.first, 0.51);
  EXPECT_DOUBLE_EQ(inner.second, 1.49);

  const auto rigid = ba.BeatDragLimits(0, ba.BeatNeighbourTimes(0), true, ba.BeatsMovedWith(0, true));
  EXPECT_TRUE(std::isinf(rigid.first));
  EXPECT_DOUBLE_EQ(rigid.second, 100.0);

  // Infinite anchors at the song's ends produce no NaN.
  for (size_t b : {size_t(0), size_t(8)}) {
    const auto limits = ba.BeatDragLimits(b, ba.BeatNeighbourTimes(b), false, ba.BeatsMovedWith(b, false));
    // Checked separately because subtracting equal infinities gives NaN, which would spread
    // through the limits.
    EXPECT_FALSE(std::isnan(limits.first) || std::isnan(limits.second)) << b;
    EXPECT_LE(limits.first, job->beats[b].time);
    EXPECT_GE(limits.second, job->beats[b].time);
  }

  // Beat 1 is only 0.005 s after beat 0, so the usual gap would put the lower limit at 0.01, above
  // the beat's own time. The limits must still contain that time.
  auto crowded = fixtures::MakeJob();
  crowded->beats_analyzer.SetBeats({Beat(1, 0.0, 4, 4), Beat(2, 0.005), Beat(3, 0.5), Beat(4, 1.0), Beat(1, 1.5)});
  const auto limits = crowded->beats_analyzer.BeatDragLimits(1, {0.0, 0.5}, false, {1});
  EXPECT_LE(limits.first, 0.005);
  EXPECT_GE(limits.second, 0.005);
}

TEST(BeatDrag, StretchMovesBetweenAnchorsAndTheFinalMoveRepositionsNotes) {
  auto job = TwoMeasures();
  BeatsAnalyzer& ba = job->beats_analyzer;
  job->note_data.SetNotes({}, {fixtures::MakeNote(40, 2.5)});
  // Anchors and moved set are read once, before the first move, and reused for both calls, as one
  // drag gesture would do.
  const auto anchors = ba.BeatNeighbourTimes(4);
  const auto moved = ba.BeatsMovedWith(4, false);
  ba.MoveBeats(4, 2.4, false, anchors, moved, {}, false);
  EXPECT_DOUBLE_EQ(job->beats[4].time, 2.4);
  EXPECT_DOUBLE_EQ(job->beats[2].time, 2.4 * 0.5);  // stretched from the earlier anchor 0
  EXPECT_DOUBLE_EQ(job->beats[8].time, 4.0);        // anchors stay
  // Beat 6 was 1 s past the downbeat in a span of 2 s that is now 1.6 s, so it lands at 2.4 + 0.8
  // = 3.2.
  EXPECT_NEAR(job->beats[6].time, 2.4 + (3.0 - 2.0) * (4.0 - 2.4) / 2.0, 1e-12);
  // Repeats the same target with the last flag set; the consistency check follows this call
  // because note positions must match the beats again.
  ba.MoveBeats(4, 2.4, false, anchors, moved, {}, true);
  fixtures::ExpectConsistent(*job);
  EXPECT_TRUE(job->has_unsaved_changes);

  // A rigid move from beat 0 shifts the whole song by -0.5 s, closing beat included, so 4.0
  // becomes 3.5.
  ba.MoveBeats(0, -0.5, true, ba.BeatNeighbourTimes(0), ba.BeatsMovedWith(0, true), {}, true);
  EXPECT_DOUBLE_EQ(job->beats[8].time, 3.5);
  fixtures::ExpectConsistent(*job);
}
