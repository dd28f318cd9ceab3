/*
 * Checks how a job's beat list is turned into measures, quarter positions, tempos and key
 * signatures. The cases put beats into a job, let UpdateMeasures rebuild the tables, and then
 * query the analyzer with pointers into job->beats, so that vector must not reallocate between
 * taking a pointer and using it. A beat without its own tempo, time signature or key takes the
 * value in force before it. The edit calls at the end go through the same rebuild and also move
 * the job's notes on the grid.
 */
#include <gtest/gtest.h>

#include "tests/model/JobFixtures.h"
#include "model/job/TranscriptionJob.h"

namespace {
// UpdateMeasures has to run once the new list is in place: it rewrites repeated values inside the
// beats and fills the measure tables read below. Assigning job->beats alone would leave those
// tables describing the old list.
std::shared_ptr<TranscriptionJob> JobWithBeats(std::vector<Beat> beats) {
  auto job = fixtures::MakeJob();
  job->beats = std::move(beats);
  job->beats_analyzer.UpdateMeasures();
  return job;
}
}  // namespace

TEST(BeatsAnalyzer, RepeatedValuesBecomeUnchanged) {
  auto job = JobWithBeats({Beat(1, 0.0, 4, 4, 120, 2), Beat(2, 0.5, 4, 4, 120, 2),
                           Beat(3, 1.0, 3, 4, 100, -1), Beat(4, 1.5), Beat(1, 2.0)});
  const Beat& second = job->beats[1];
  EXPECT_EQ(second.tempo, 0);
  EXPECT_EQ(second.time_signature_top, 0);
  EXPECT_EQ(second.time_signature_bottom, 0);
  // 0 is a real key signature (C), so "unchanged" is written as 1000 here, while tempo and time
  // signature can use 0.
  EXPECT_EQ(second.key_signature, 1000);
  EXPECT_EQ(job->beats[2].tempo, 100);
  EXPECT_EQ(job->beats[2].time_signature_top, 3);
  EXPECT_EQ(job->beats[0].tempo, 120);  // the first beat keeps its own values
  EXPECT_TRUE(job->has_unsaved_changes);
  fixtures::ExpectConsistent(*job);
}

TEST(BeatsAnalyzer, TwoDownbeatsMakeOneMeasure) {
  auto job = JobWithBeats({Beat(1, 0.0, 3, 8, 90, 0), Beat(1, 1.0)});
  const BeatsAnalyzer& a = job->beats_analyzer;
  // The closing downbeat adds no entry to measures_, yet it has index 1 in beat_measures_ and its
  // own start. Starts count quarters and follow the beats really present: one eighth gives 0.5,
  // not the 1.5 of a full 3/8 measure.
  ASSERT_EQ(a.measures_.size(), 1u);
  EXPECT_EQ(a.measures_[0].size(), 1u);
  EXPECT_EQ(a.measure_starts_, (std::vector<double>{0.0, 0.5}));
  EXPECT_EQ(a.beat_measures_, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(a.KeySignatureOfBeat(&job->beats[1]), 0);
}

TEST(BeatsAnalyzer, ThreeFourThenSixEight) {
  std::vector<Beat> beats = {Beat(1, 0.0, 3, 4, 120, 0), Beat(2, 0.5), Beat(3, 1.0)};
  // Six eighths from 1.5 s to 2.75 s, closed by the downbeat at 3.0 s. The first measure is 3
  // quarters long and the second 6 * 0.5 = 3, hence starts 0, 3 and 6; beats[4], the second
  // eighth, lies at 3 + 0.5.
  for (int b = 0; b < 6; ++b) beats.emplace_back(b + 1, 1.5 + b * 0.25);
  beats[3].time_signature_top = 6;
  beats[3].time_signature_bottom = 8;
  beats.emplace_back(1, 3.0);
  auto job = JobWithBeats(beats);
  const BeatsAnalyzer& a = job->beats_analyzer;
  EXPECT_EQ(a.measure_starts_, (std::vector<double>{0.0, 3.0, 6.0}));
  EXPECT_EQ(a.QuarterPositionOfBeat(&job->beats[4]), 3.5);
  EXPECT_EQ(a.TimeSignatureOfBeat(&job->beats[4]), std::make_pair(6, 8));
  EXPECT_EQ(a.MeasureIndexOfBeat(&job->beats[9]), 2);
  EXPECT_EQ(a.TempoOfBeat(&job->beats[9]), 120);
  EXPECT_DOUBLE_EQ(a.BeatBpm(&job->beats[4]), 120.0);  // half a quarter in 0.25 s
  EXPECT_DOUBLE_EQ(a.BeatBpm(&job->beats[0]), 120.0);
}

TEST(BeatsAnalyzer, NeighboursAndTempoAtTheEnds) {
  auto job = fixtures::MakeSongJob();
  const BeatsAnalyzer& a = job->beats_analyzer;
  const Beat* first = &job->beats.front();
  const Beat* last = &job->beats.back();
  EXPECT_EQ(a.PreviousBeat(first), nullptr);
  EXPECT_EQ(a.NextBeat(last), nullptr);
  EXPECT_EQ(a.NextBeat(first), &job->beats[1]);
  EXPECT_EQ(a.BeatIndex(last), job->beats.size() - 1);
  EXPECT_DOUBLE_EQ(a.NextBeatTime(last), 7.9);
  EXPECT_DOUBLE_EQ(a.NextBeatTime(first), 0.5);
  EXPECT_DOUBLE_EQ(a.BeatBpm(last), 100.0);  // the interval before: an eighth in 0.3 s
  EXPECT_DOUBLE_EQ(a.AverageBpm(first), 120.0);
  // Second to last: the interval before it and the one after it.
  EXPECT_DOUBLE_EQ(a.AverageBpm(&job->beats[job->beats.size() - 2]), 100.0);
  // Measure 2's downbeat: its last 4/4 interval and three more, one of them into 6/8.
  EXPECT_DOUBLE_EQ(a.AverageBpm(&job->beats[11]), (120.0 * 2 + 100.0 * 2) / 4);
}

TEST(BeatsAnalyzer, KeySignatureNames) {
  auto job = fixtures::MakeJob();
  const BeatsAnalyzer& a = job->beats_analyzer;
  const std::string& flat = a.Accidentals().flat;
  const std::string& sharp = a.Accidentals().sharp;
  EXPECT_EQ(a.KeySignatureName(0), "C");
  EXPECT_EQ(a.KeySignatureName(5), "B");
  EXPECT_EQ(a.KeySignatureName(-1), "F");
  // Negative numbers count flats and positive ones sharps. The symbols come from the analyzer, so
  // the test does not depend on how they are spelled.
  EXPECT_EQ(a.KeySignatureName(-2), "B" + flat);
  EXPECT_EQ(a.KeySignatureName(6), "F" + sharp);
  EXPECT_EQ(a.KeySignatureName(-7), "C" + flat);
  EXPECT_EQ(a.KeySignatureName(1000), "");
}

TEST(BeatsAnalyzer, SimpleEditsRebuildAndRedraw) {
  auto job = fixtures::MakeSongJob();
  job->note_data.SetNotes({}, {fixtures::MakeNote(40, 6.3, 6.6)});
  int redraws = 0;
  QObject::connect(&job->beats_analyzer, &BeatsAnalyzer::RedrawBeats, [&] { ++redraws; });
  job->beats_analyzer.SetTimeSignatureBottom(12, 4);  // the 6/8 beats now last a quarter each
  EXPECT_EQ(job->beats_analyzer.measure_starts_.back(), 18.0);
  // The note stays at 6.3 s while its step changes. Twelve 4/4 beats take 48 steps; the first beat
  // after them adds 4 as a quarter but 2 as an eighth, so the index is 52 here and 50 once
  // SetBeats restores 6/8.
  EXPECT_EQ(job->note_data.Notes()[0].start.grid_index, 52);
  fixtures::ExpectConsistent(*job);
  job->beats_analyzer.SetTempo(4, 90);
  job->beats_analyzer.SetKeySignature(4, -3);
  EXPECT_EQ(job->beats_analyzer.KeySignatureOfBeat(&job->beats[5]), -3);
  EXPECT_EQ(job->beats_analyzer.TempoOfBeat(&job->beats[5]), 90);
  // One redraw for each of the three edits so far.
  EXPECT_EQ(redraws, 3);
  EXPECT_THROW(job->beats_analyzer.SetTempo(99, 90), std::out_of_range);

  job->beats_analyzer.SetBeats(fixtures::FourFourThenSixEight());
  EXPECT_EQ(job->note_data.Notes()[0].start.grid_index, 50);
  fixtures::ExpectConsistent(*job);
}
