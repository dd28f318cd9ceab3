// Notes before a first beat found late (a pickup): the job's grid goes on before the first
// beat at the first beat's step, back to the start time, so such notes keep their own times.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/job/TranscriptionJob.h"
#include "tests/model/JobFixtures.h"

using fixtures::MakeNote;

namespace {

constexpr double kFirstBeat = 0.74;
constexpr double kBeat = 0.36;  // 4 steps per quarter: grid steps of 0.09 s

std::shared_ptr<TranscriptionJob> LateFirstBeatJob(int first_number = 1) {
  auto job = fixtures::MakeJob();
  std::vector<Beat> beats;
  for (int i = 0; i < 8; ++i) beats.emplace_back((first_number - 1 + i) % 4 + 1, kFirstBeat + i * kBeat);
  beats.front().time_signature_top = 4;
  beats.front().time_signature_bottom = 4;
  beats.front().tempo = 167;
  while (beats.back().number != 1) beats.emplace_back(beats.back().number % 4 + 1, beats.back().time + kBeat);
  job->beats = beats;
  job->beats_analyzer.UpdateMeasures();
  return job;
}

}  // namespace

TEST(NoteLeadIn, TimesBeforeTheFirstBeatLieOnTheGridBackToTheStart) {
  auto job = LateFirstBeatJob();
  const NoteData& data = job->note_data;
  ASSERT_EQ(data.SmallestNotesPerQuarter(), 4);
  // 0.74 s / 0.09 s = 8.2 steps: the lead-in's first point is the one at or before 0 s.
  EXPECT_EQ(data.LeadInSteps(), 9);
  EXPECT_EQ(data.FirstPosition().grid_index, -9);
  EXPECT_NEAR(data.FirstPosition().time, -0.07, 1e-9);

  struct Case {
    double time;
    int mode;  // 0 start, 1 stop, 2 floor
    int grid;
    double at;
  } cases[] = {
      {0.02, 0, -8, 0.02},   // the pickup's eighth notes
      {0.38, 0, -4, 0.38},
      {0.40, 0, -4, 0.38},   // rounds to the nearest step
      {0.33, 2, -5, 0.29},   // the floor does not
      {0.70, 0, 0, 0.74},    // within half a step of the first beat: on it
      {0.0, 0, -8, 0.02},
      {-5.0, 0, -9, -0.07},  // nothing before the lead-in's first point
      {-5.0, 1, -8, 0.02},   // and a stop one step after it
      {0.74, 1, 0, 0.74},    // a pickup note may stop on the first beat
      {1.10, 0, 4, 1.10},    // after the first beat nothing changes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("time " + std::to_string(c.time) + " mode " + std::to_string(c.mode));
    const NotePosition p = data.PositionAtTime(c.time, c.mode);
    EXPECT_EQ(p.grid_index, c.grid);
    EXPECT_EQ(p.fine_index, int64_t(c.grid) * NoteData::fine_steps_per_step_);
    EXPECT_NEAR(p.time, c.at, 1e-9);
    EXPECT_NEAR(p.step_seconds, 0.09, 1e-9);
    // Before the first beat a position lies in no measure of the beat list.
    EXPECT_EQ(p.measure, c.grid < 0 ? -1 : c.grid / 16);
    if (c.grid < 0) {
      EXPECT_EQ(p.step_in_measure, c.grid + 9);
    }
  }
}

TEST(NoteLeadIn, OnlyTheJobsGridOfAListThatOpensOnADownbeatHasOne) {
  struct Case {
    const char* what;
    int first_number;
    double start_time;
    bool own_grid;  // the job's note data, not a writer's copy
    int lead_in;
  } cases[] = {
      {"the job's notes", 1, 0.0, true, 9},
      {"a section that starts at 0.5 s", 1, 0.5, true, 3},
      {"a section that starts after the first beat", 1, 1.0, true, 0},
      {"a list that opens on beat 3", 3, 0.0, true, 0},
      {"a copy that clamps", 1, 0.0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto job = LateFirstBeatJob(c.first_number);
    job->start_time = c.start_time;
    NoteData copy(job.get());
    copy.SetNotes({}, {});
    const NoteData& data = c.own_grid ? job->note_data : copy;
    EXPECT_EQ(data.LeadInSteps(), c.lead_in);
    const NotePosition p = data.PositionAtTime(0.02, 0);
    EXPECT_EQ(p.grid_index, std::max(-c.lead_in, -8));
  }
}

TEST(NoteLeadIn, NotesMoveIntoTheLeadInButNotBeforeIt) {
  auto job = LateFirstBeatJob();
  NoteData& data = job->note_data;
  data.SetNotes({}, {MakeNote(40, 0.74, 1.10), MakeNote(44, 0.02, 0.38)});
  ASSERT_EQ(data.NotesCopy()[1].StartPosition().grid_index, -8);
  EXPECT_TRUE(data.NotesCanMove({0}, 0, -9, false));
  EXPECT_FALSE(data.NotesCanMove({0}, 0, -10, false));
  EXPECT_TRUE(data.NotesCanMove({1}, 0, -1, false));
  EXPECT_FALSE(data.NotesCanMove({1}, 0, -2, false));

  data.MoveOrCloneNotes({0}, 0, -6, false, true);
  const Note moved = data.NotesCopy()[0];
  EXPECT_NEAR(moved.start_time, 0.20, 1e-9);
  EXPECT_NEAR(moved.StartPosition().time, 0.20, 1e-9);
  EXPECT_NEAR(moved.StopPosition().time, 0.56, 1e-9);
  // The earliest place its start edge can be dragged to is the lead-in's first point.
  EXPECT_EQ(data.EdgeDragLimits(moved, false).first.grid_index, -9);
  fixtures::ExpectConsistent(*job);
}

TEST(NoteLeadIn, DraggingEitherBeatOfTheFirstIntervalRepositionsTheLeadInsNotes) {
  auto job = LateFirstBeatJob();
  NoteData& data = job->note_data;
  data.SetNotes({}, {MakeNote(44, 0.02, 0.20), MakeNote(40, 2.18, 2.5)});
  EXPECT_EQ(data.NotesNearBeats({0}), (std::set<size_t>{0}));
  EXPECT_EQ(data.NotesNearBeats({1}), (std::set<size_t>{0}));
  EXPECT_EQ(data.NotesNearBeats({4}), (std::set<size_t>{1}));
  // A live drag of the second beat stretches the first interval, and so the lead-in's steps.
  job->beats_analyzer.MoveBeats(1, kFirstBeat + 0.40, false, {kFirstBeat, kFirstBeat + 2 * kBeat}, {1},
                                data.NotesNearBeats({1}), false);
  EXPECT_NEAR(data.NotesCopy()[0].StartPosition().time, kFirstBeat - 7 * 0.10, 1e-9);
}
