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
