#include <gtest/gtest.h>

#include "tests/model/JobFixtures.h"
#include "tests/model/JobState.h"
#include "model/job/TranscriptionJob.h"

using fixtures::ExpectConsistent;
using fixtures::ExpectExactUndoRedo;
using fixtures::MakeNote;
using fixtures::MakeSongJob;

// Grid step g of the song fixture's 4/4 measures starts at g * 0.125 s (4 steps per quarter).
namespace {
std::vector<Note*> All(NoteData& data) {
  std::set<size_t> all;
  for (size_t i = 0; i < data.Notes().size(); ++i) all.insert(i);
  return data.NotesAt(all);
}
}  // namespace

TEST(NoteTriplets, SelectionsThatMakeATripletAndThoseThatDoNot) {
  struct Case {
    const char* name;
    std::vector<Note> notes;
    std::vector<int> thirds;  // expected third of each note; empty: no triplet
  } cases[] = {
      {"three onsets over a quarter",
       {MakeNote(40, 0.0), MakeNote(41, 0.125), MakeNote(42, 0.25, 0.5)}, {0, 1, 2}},
      {"six steps long", {MakeNote(40, 0.0), MakeNote(41, 0.125), MakeNote(42, 0.25, 0.75)}, {}},
      {"two notes on the second onset",
       {MakeNote(40, 0.0), MakeNote(41, 0.125), MakeNote(45, 0.125), MakeNote(42, 0.25, 0.5)},
       {0, 1, 1, 2}},
      {"four onsets",
       {MakeNote(40, 0.0), MakeNote(41, 0.125), MakeNote(45, 0.25), MakeNote(42, 0.375, 0.5)},
       {}},
      {"across a barline", {MakeNote(40, 1.75), MakeNote(41, 1.875), MakeNote(42, 2.0, 2.25)}, {}},
      {"ending on the next downbeat",
       {MakeNote(40, 1.5), MakeNote(41, 1.625), MakeNote(42, 1.75, 2.0)}, {0, 1, 2}},
      {"two notes", {MakeNote(40, 0.0), MakeNote(42, 0.25, 0.5)}, {}},
  };
  for (const Case& c : cases) {
    auto job = MakeSongJob();
    NoteData& data = job->note_data;
    data.SetNotes({}, c.notes);
    auto action = data.MakeTripletAction(All(data), false);
    ASSERT_EQ(action != nullptr, !c.thirds.empty()) << c.name;
    if (!action) continue;
    EXPECT_EQ(data.Notes()[0].triplet, nullptr) << "made, not applied";
    ExpectExactUndoRedo(*job, action, c.name);
    for (size_t i = 0; i < c.thirds.size(); ++i) {
      const Note& note = data.Notes()[i];
      EXPECT_TRUE(note.InTriplet()) << c.name;
      EXPECT_EQ(note.triplet_index, c.thirds[i]) << c.name << " " << i;
      EXPECT_EQ(note.triplet, data.Notes()[0].triplet) << "one shared triplet";
    }
    EXPECT_EQ(data.MakeTripletAction(All(data), true), nullptr) << "already in a triplet";
  }
}

TEST(NoteTriplets, GridAndBeatChangesDropTripletsThatNoLongerFit) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  data.SetNotes({}, {MakeNote(40, 0.0), MakeNote(41, 0.125), MakeNote(42, 0.25, 0.5),
                     MakeNote(50, 1.0), MakeNote(51, 1.125), MakeNote(52, 1.25, 1.5)});
  std::vector<Note*> all = All(data);
  ASSERT_NE(data.MakeTripletAction({all[0], all[1], all[2]}, true), nullptr);
  ASSERT_NE(data.MakeTripletAction({all[3], all[4], all[5]}, true), nullptr);
  EXPECT_EQ(data.TripletLengths(), (std::set<int>{4, 8}));

  // Coarser grid: a quarter is two steps, not an allowed length.
  auto coarser = job->MakeAction(SMALLEST_NOTES_PER_QUARTER);
  coarser->smallest_notes_per_quarter_changes = {{2, 4}};
  ExpectExactUndoRedo(*job, coarser, "coarser grid");
  EXPECT_EQ(data.TripletLengths(), (std::set<int>{4}));
  for (const Note& note : data.Notes()) EXPECT_EQ(note.triplet, nullptr);
  job->actions.Undo();
  for (const Note& note : data.Notes()) EXPECT_TRUE(note.InTriplet());

  // A later second beat moves the first triplet's end off its step; the second stays.
  std::vector<Beat> beats = job->beats;
  beats[1].time = 0.6;
  job->beats_analyzer.SetBeats(beats);
  ExpectConsistent(*job);
  EXPECT_EQ(data.Notes()[0].triplet, nullptr);
  EXPECT_TRUE(data.Notes()[3].InTriplet());

  // Clearing goes through the undo queue.
  data.ClearTriplets({data.Notes()[3].triplet.get()});
  EXPECT_EQ(data.Notes()[4].triplet, nullptr);
  job->actions.Undo();
  EXPECT_TRUE(data.Notes()[4].InTriplet());
  ExpectConsistent(*job);
}

TEST(NoteTriplets, GridChangesKeepTripletsWhoseSpanLiesOnTheNewGrid) {
  // An eighth triplet over the second beat and a quarter triplet over the second half of the
  // first measure, made on the default grid; a quarter note lasts 0.5 s.
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  const double q = 0.5;
  data.SetNotes({}, {MakeNote(40, q), MakeNote(41, q * 4 / 3), MakeNote(42, q * 5 / 3, 2 * q),
                     MakeNote(50, 2 * q), MakeNote(51, q * 8 / 3), MakeNote(52, q * 10 / 3, 4 * q)});
  std::vector<Note*> all = All(data);
  job->actions.DoAction(data.MakeTripletAction({all[0], all[1], all[2]}, false));
  job->actions.DoAction(data.MakeTripletAction({all[3], all[4], all[5]}, false));
  const auto in_triplets = [&data] {
    size_t count = 0;
    for (const Note& note : data.Notes()) count += note.InTriplet();
    return count;
  };
  ASSERT_EQ(in_triplets(), 6u);

  // Finer and back: the thirds keep their times, their fine indices follow the grid.
  for (int grid : {8, 32, 16, 4}) {
    auto edit = job->MakeAction(SMALLEST_NOTES_PER_QUARTER);
    edit->smallest_notes_per_quarter_changes = {{grid, data.SmallestNotesPerQuarter()}};
    job->actions.DoAction(edit);
    ExpectConsistent(*job);
    ASSERT_EQ(in_triplets(), 6u) << grid;
    for (size_t i = 0; i < 6; ++i) {
      const Note& note = data.Notes()[i];
      const double quarters = i < 3 ? 1.0 + i / 3.0 : 2.0 + (i - 3) * 2.0 / 3.0;
      EXPECT_NEAR(note.StartPosition().fine_index / (6.0 * grid), quarters, 1e-9) << grid;
      EXPECT_NEAR(note.StartPosition().time, quarters * q, 1e-9) << grid;
      const Triplet::Part span = note.triplet->Span();
      EXPECT_EQ(span.second.grid_index - span.first.grid_index, (i < 3 ? 1 : 2) * grid);
    }
  }

  // With 2 per quarter the eighth triplet's span is two steps, too short: only it is dropped.
  auto coarse = job->MakeAction(SMALLEST_NOTES_PER_QUARTER);
  coarse->smallest_notes_per_quarter_changes = {{2, 4}};
  job->actions.DoAction(coarse);
  EXPECT_EQ(data.Notes()[0].triplet, nullptr);
  EXPECT_TRUE(data.Notes()[3].InTriplet());
  job->actions.Undo();
  EXPECT_EQ(in_triplets(), 6u);
}
