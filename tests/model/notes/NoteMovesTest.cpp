#include <gtest/gtest.h>

#include <QSignalSpy>

#include "tests/model/JobFixtures.h"
#include "tests/model/JobState.h"
#include "model/job/TranscriptionJob.h"

using fixtures::ExpectConsistent;
using fixtures::ExpectExactUndoRedo;
using fixtures::MakeNote;
using fixtures::MakeSongJob;

// Grid step g of the song fixture's 4/4 measures starts at g * 0.125 s (4 steps per quarter).
namespace {
std::shared_ptr<UndoRedoAction> MoveAction(TranscriptionJob& job, std::set<size_t> idxs,
                                           int key_delta, int grid_delta, bool clone) {
  auto action = job.MakeAction(MOVE_OR_CLONE_NOTES);
  action->note_moves.push_back({clone, grid_delta, key_delta, std::move(idxs)});
  return action;
}
}  // namespace

TEST(NoteMoves, WhatAMoveOrCopyMayLandOn) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  data.SetNotes({}, {MakeNote(40, 1.0, 1.5),    // 0: steps 8..12
                     MakeNote(42, 1.0, 1.25),   // 1: starts on step 8
                     MakeNote(43, 0.5, 2.0),    // 2: covers step 8
                     MakeNote(20, 0.125, 0.5),  // 3: step 1
                     MakeNote(87, 3.0, 3.5)});  // 4: the top key
  struct Case {
    std::set<size_t> idxs;
    int key_delta, grid_delta;
    bool clone, allowed;
  } cases[] = {
      {{0}, 2, 0, false, false},  // a note starts in the first step
      {{0}, 3, 0, false, true},   // a longer note only covers it
      {{0}, 0, 1, false, true},   // over its own old place
      {{0}, 0, 0, true, false},   // a copy onto its source
      {{0}, 0, 4, true, true},
      {{3}, 0, -1, false, true},
      {{3}, 0, -2, false, false},  // before the first beat
      {{4}, 1, 0, false, false},   // off the piano
      {{0, 1}, 0, 1, false, true},
      {{0}, 0, 51, false, true},   // the last step
      {{0}, 0, 52, false, false},  // past the end
  };
  for (const Case& c : cases)
    EXPECT_EQ(data.NotesCanMove(c.idxs, c.key_delta, c.grid_delta, c.clone), c.allowed)
        << *c.idxs.begin() << " by " << c.key_delta << "/" << c.grid_delta << " clone "
        << c.clone;

  QSignalSpy log(&data, &NoteData::LogStep);
  EXPECT_FALSE(data.NotesCanMove({9}, 0, 0, false));
  ASSERT_EQ(log.count(), 1);
  EXPECT_EQ(log[0][0].toString(), "ERROR: NotesCanMove index out of range: note_idx=9, size=5");
  EXPECT_THROW(data.MoveOrCloneNotes({9}, 0, 0, false, true), std::out_of_range);
}

TEST(NoteMoves, FinalMoveCutsTheNoteItLandsInAndUndoesExactly) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  data.SetNotes({MakeNote(43, 1.25, 0.0, 0.3f)},
                {MakeNote(40, 1.0, 1.5, 0.6f), MakeNote(43, 0.5, 2.0), MakeNote(50, 3.0)});
  ExpectExactUndoRedo(*job, MoveAction(*job, {0}, 3, 2, false), "move");
  const Note& moved = data.Notes()[0];
  EXPECT_EQ(moved.key, 43);
  EXPECT_EQ(moved.start.grid_index, 10);
  EXPECT_DOUBLE_EQ(moved.stop_time, 1.75);
  EXPECT_FLOAT_EQ(moved.probability, 2.0f);
  EXPECT_TRUE(moved.absorbed_candidate);  // the candidate where it landed
  EXPECT_TRUE(data.Candidates().empty());
  EXPECT_EQ(data.Notes()[1].stop.grid_index, 10);
  EXPECT_DOUBLE_EQ(data.Notes()[1].stop_time, 1.25);
  // The open note stays open.
  EXPECT_EQ(data.Notes()[2].stop_time, 0.0);
}

TEST(NoteMoves, CloneLeavesTheSourcesAndTakesOverCandidates) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  data.SetNotes({MakeNote(41, 2.0, 0.0, 0.3f)}, {MakeNote(40, 1.0, 1.5, 0.6f)});
  data.SetLocked({0}, true);
  const auto after = ExpectExactUndoRedo(*job, MoveAction(*job, {0}, 1, 8, true), "clone");
  ASSERT_EQ(after.notes.size(), 2u);
  EXPECT_TRUE(after.notes[0].locked);
  EXPECT_FLOAT_EQ(after.notes[0].probability, 0.6f);
  EXPECT_EQ(after.notes[1].key, 41);
  EXPECT_FALSE(after.notes[1].locked);
  EXPECT_EQ(after.notes[1].start.grid_index, 16);
  EXPECT_TRUE(after.notes[1].absorbed_candidate);
  EXPECT_TRUE(after.candidates.empty());
}

TEST(NoteMoves, TripletBrokenByTheDragIsDroppedByTheFinalMove) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  data.SetNotes({}, {MakeNote(40, 1.5), MakeNote(41, 1.625), MakeNote(42, 1.75, 2.0)});
  ASSERT_NE(data.MakeTripletAction(data.NotesAt({0, 1, 2}), true), nullptr);

  // During the drag the triplet crosses the barline and is kept, not valid.
  data.MoveOrCloneNotes({0, 1, 2}, 0, 1, false, false);
  ASSERT_NE(data.Notes()[0].triplet, nullptr);
  EXPECT_FALSE(data.Notes()[0].triplet->valid);
  EXPECT_EQ(data.Notes()[0].triplet, data.Notes()[2].triplet);
  data.MoveOrCloneNotes({0, 1, 2}, 0, -1, false, false);
  EXPECT_TRUE(data.Notes()[0].InTriplet()) << "fits again where it started";

  ExpectExactUndoRedo(*job, MoveAction(*job, {0, 1, 2}, 0, 1, false), "triplet over a barline");
  const int starts[] = {13, 14, 15};
  for (int i = 0; i < 3; ++i) {
    const Note& note = data.Notes()[size_t(i)];
    EXPECT_EQ(note.triplet, nullptr);
    EXPECT_EQ(note.start.grid_index, starts[i]);
  }
  EXPECT_EQ(data.Notes()[2].stop.grid_index, 17);

  // Moved by a whole beat it stays a triplet, with a new span.
  job->actions.Undo();
  ExpectExactUndoRedo(*job, MoveAction(*job, {0, 1, 2}, 2, -4, false), "triplet a beat earlier");
  EXPECT_TRUE(data.Notes()[1].InTriplet());
  EXPECT_EQ(data.Notes()[1].StartPosition().fine_index, 8 * 6 + 8);
}
