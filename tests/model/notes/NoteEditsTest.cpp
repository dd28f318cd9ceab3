/*
 * Drives the note editing calls of NoteData on a job with a known song grid. SetNotes loads two
 * lists, candidates and accepted notes, and later calls address notes by their index in the
 * second, which shifts when an earlier note is removed. A note placed on a candidate of its key
 * and step takes it out of the candidate list and remembers it, so that removing or moving the
 * note can put it back. ExpectConsistent is called after edits to check that the job's derived
 * data still fits its lists.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "tests/model/JobFixtures.h"
#include "tests/model/JobState.h"
#include "model/tables/PianoKeys.h"
#include "model/job/TranscriptionJob.h"

using fixtures::Capture;
using fixtures::ExpectConsistent;
using fixtures::ExpectSameState;
using fixtures::MakeNote;
using fixtures::MakeSongJob;
using fixtures::Placed;

// In the song fixture at 4 steps per quarter, grid step g of the 4/4 measures starts at
// g * 0.125 s.
namespace {
constexpr double kStep = 0.125;

// A failed lookup is reported but does not end the test, so there has to be something to return;
// the empty note is static to keep that reference valid.
const Note& NoteAt(TranscriptionJob& job, int key, int grid) {
  const Note* note = job.note_data.FindNote(job.note_data.NoteIndex(), key, grid);
  EXPECT_NE(note, nullptr) << "key " << key << " grid " << grid;
  static const Note kNone;
  return note ? *note : kNone;
}
}  // namespace

TEST(NoteEdits, AddedNoteTakesOverTheCandidateAndRemovalGivesItBack) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  // 1.02 s rounds to step 8, the same as 1.0 s, so the candidate of key 40 is matched by step and
  // not by exact time. Key 41 on that step must be left alone.
  data.SetNotes({MakeNote(40, 1.02, 0.0, 0.3f), MakeNote(41, 1.0, 0.0, 0.3f)}, {});
  // Created after SetNotes, so the final count of 2 covers just the add and the removal.
  QSignalSpy changed(&data, &NoteData::NotesChanged);

  const std::set<size_t> added = data.AddNotes({Placed(*job, 40, 1.0, 0.0, 0.45f)}, false);
  EXPECT_EQ(added, std::set<size_t>{0});
  ASSERT_EQ(data.Candidates().size(), 1u);
  EXPECT_EQ(data.Candidates()[0].key, 41);
  EXPECT_TRUE(data.Notes()[0].absorbed_candidate);
  EXPECT_DOUBLE_EQ(data.Notes()[0].candidate_start_time, 1.02);
  EXPECT_TRUE(job->has_unsaved_changes);
  ExpectConsistent(*job);

  data.RemoveNotes({0}, false);
  EXPECT_TRUE(data.Notes().empty());
  ASSERT_EQ(data.Candidates().size(), 2u);
  // The returned candidate goes to the end of the list, so candidate indices from before the edit
  // no longer hold.
  const Note& back = data.Candidates()[1];
  EXPECT_EQ(back.key, 40);
  EXPECT_DOUBLE_EQ(back.start_time, 1.02);  // its own start, not the note's
  EXPECT_EQ(back.stop_time, 0.0);
  EXPECT_FLOAT_EQ(back.probability, 0.45f);  // the note's
  EXPECT_EQ(changed.count(), 2);
  ExpectConsistent(*job);
}

TEST(NoteEdits, LockedNoteKeepsItsCandidateThroughRepeatedRemovals) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  data.SetNotes({MakeNote(40, 1.0, 0.0, 0.3f)}, {});
  data.AddNotes({Placed(*job, 40, 1.0)}, false);
  data.SetLocked({0}, true);
  // Removal skips a locked note. If it handed the candidate back before noticing the lock, each
  // round would add another copy of it.
  for (int i = 0; i < 3; ++i) {
    data.RemoveNotes({0}, false);
    ASSERT_EQ(data.Notes().size(), 1u);
    EXPECT_TRUE(data.Candidates().empty()) << "removal " << i;
  }
  // Unlocked, the note goes and its candidate comes back once.
  data.SetLocked({0}, false);
  data.RemoveNotes({0}, false);
  EXPECT_TRUE(data.Notes().empty());
  EXPECT_EQ(data.Candidates().size(), 1u);
  ExpectConsistent(*job);
}

TEST(NoteEdits, LockedCandidateIsNotTakenOver) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  Note candidate = MakeNote(40, 1.0, 0.0, 0.3f);
  candidate.locked = true;
  data.SetNotes({candidate}, {});
  data.AddNotes({Placed(*job, 40, 1.0)}, false);
  EXPECT_EQ(data.Candidates().size(), 1u);
  // The candidate stays listed, so the note must not claim it: with the flag set, the removal
  // below would add it a second time.
  EXPECT_FALSE(data.Notes()[0].absorbed_candidate);
  data.RemoveNotes({0}, false);
  EXPECT_EQ(data.Candidates().size(), 1u);  // not listed twice
}

TEST(NoteEdits, AddingCutsOverlapsOfTheSameKey) {
  // The note that starts earlier is cut where the next one of its key starts. An added note inside
  // a longer one ends the longer one at 1.0 s, and the part after 1.5 s is lost. An added note
  // reaching over two later ones stops at the first. Notes on the same step do not cut each other.
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> existing;  // (start, stop) of key 40
    std::pair<double, double> added;
    // Expected (start grid, stop grid, stop time) of every note of key 40, in grid order.
    std::vector<std::tuple<int, int, double>> after;
  } cases[] = {
      {"inside a longer note", {{0.0, 2.0}}, {1.0, 1.5}, {{0, 8, 1.0}, {8, 12, 1.5}}},
      {"reaching past a later start", {{1.0, 1.5}}, {0.5, 1.25}, {{4, 8, 1.0}, {8, 12, 1.5}}},
      {"over two later notes", {{1.0, 1.25}, {1.5, 1.75}}, {0.5, 2.5},
       {{4, 8, 1.0}, {8, 10, 1.25}, {12, 14, 1.75}}},
      {"on the same step", {{1.0, 2.0}}, {1.0, 1.5}, {{8, 16, 2.0}, {8, 12, 1.5}}},
      {"another key only", {}, {1.0, 1.5}, {{8, 12, 1.5}}},
  };
  for (const Case& c : cases) {
    auto job = MakeSongJob();
    NoteData& data = job->note_data;
    std::vector<Note> existing;
    for (const auto& e : c.existing) existing.push_back(MakeNote(40, e.first, e.second));
    existing.push_back(MakeNote(41, 0.0, 3.0));  // never touched
    data.SetNotes({}, existing);
    data.AddNotes({Placed(*job, 40, c.added.first, c.added.second)}, false);
    ExpectConsistent(*job);

    std::vector<const Note*> key40;
    // The index lists a key's notes by grid step and can hold several on one step, as the "on the
    // same step" case needs.
    for (const auto& entry : data.NoteIndex().at(40)) key40.push_back(entry.second);
    ASSERT_EQ(key40.size(), c.after.size()) << c.name;
    for (size_t i = 0; i < key40.size(); ++i) {
      EXPECT_EQ(key40[i]->start.grid_index, std::get<0>(c.after[i])) << c.name << " " << i;
      EXPECT_EQ(key40[i]->stop.grid_index, std::get<1>(c.after[i])) << c.name << " " << i;
      EXPECT_DOUBLE_EQ(key40[i]->stop_time, std::get<2>(c.after[i])) << c.name << " " << i;
    }
    EXPECT_EQ(NoteAt(*job, 41, 0).stop.grid_index, 24) << c.name;
  }
}

TEST(NoteEdits, RemoveDuplicatesKeepsTheFirstOfAStepAndDropsCandidatesUnderNotes) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  // At 0.125 s per step, 0.99, 1.0 and 1.01 s all fall on step 8. The first in list order
  // survives, not the earliest: 0.5 at 1.01 s beats 0.6 at 0.99 s. Candidate 0.3 goes because a
  // note of its key holds that step, while 0.4 on step 16 is free.
  data.SetNotes({MakeNote(30, 1.0, 0.0, 0.1f), MakeNote(30, 1.01, 0.0, 0.2f),
                 MakeNote(40, 1.0, 0.0, 0.3f), MakeNote(40, 2.0, 0.0, 0.4f)},
                {MakeNote(40, 1.01, 0.0, 0.5f), MakeNote(40, 0.99, 0.0, 0.6f),
                 MakeNote(50, 3.0, 0.0, 0.7f)});
  QSignalSpy changed(&data, &NoteData::DataChanged);
  data.RemoveDuplicates();
  EXPECT_EQ(changed.count(), 1);
  ExpectConsistent(*job);

  ASSERT_EQ(data.Candidates().size(), 2u);
  EXPECT_FLOAT_EQ(data.Candidates()[0].probability, 0.1f);
  EXPECT_FLOAT_EQ(data.Candidates()[1].probability, 0.4f);
  ASSERT_EQ(data.Notes().size(), 2u);
  EXPECT_FLOAT_EQ(NoteAt(*job, 40, 8).probability, 0.5f);
  EXPECT_FLOAT_EQ(NoteAt(*job, 50, 24).probability, 0.7f);

  data.RemoveDuplicates();
  // No signal when nothing was dropped, so listeners are not made to redraw for a repeated call.
  EXPECT_EQ(changed.count(), 1);  // nothing left to drop
}

TEST(NoteEdits, StartStopGroupLockAndVolume) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  data.SetNotes({MakeNote(40, 2.0, 0.0, 0.3f)},
                {MakeNote(40, 1.0, 1.5, 0.6f), MakeNote(50, 3.0, 0.0, 0.7f)});
  // Stop 0 is an open stop at the next onset, not the end of the song.
  data.SetStopTimes({{0.0, 0}});
  // The next onset may be of another key: the note of key 50 at 3.0 s closes this one at step 24.
  // The edit also raises the probability to 2, the value a note added by ToggleNoteAt gets as
  // well.
  EXPECT_EQ(data.Notes()[0].stop.grid_index, 24);
  EXPECT_FLOAT_EQ(data.Notes()[0].probability, 2.0f);
  ExpectConsistent(*job);

  // A new start on a candidate takes it over.
  data.SetStartPosition(0, data.PositionAtGrid(16, nullptr));
  // Step 16 is 2.0 s, where the candidate waits. An edit of the start goes through the same
  // take-over and give-back as adding and removing.
  EXPECT_DOUBLE_EQ(data.Notes()[0].start_time, 2.0);
  EXPECT_TRUE(data.Notes()[0].absorbed_candidate);
  EXPECT_TRUE(data.Candidates().empty());
  ExpectConsistent(*job);
  // Moving on gives it back.
  data.SetStartPosition(0, data.PositionAtGrid(18, nullptr));
  EXPECT_EQ(data.Candidates().size(), 1u);
  EXPECT_FALSE(data.Notes()[0].absorbed_candidate);
  ExpectConsistent(*job);

  data.SetGroup({0, 1}, 3);
  EXPECT_EQ(data.Notes()[1].group, 3);
  // Assigning a group also makes it the current one, which notes added later receive.
  EXPECT_EQ(data.CurrentGroup(), 3);

  // Locking an open note writes down the stop it shows.
  data.SetLocked({0}, true);
  // An open stop follows the next onset; a locked note gets a fixed time instead, here 3.0 s from
  // step 24.
  EXPECT_DOUBLE_EQ(data.Notes()[0].stop_time, 3.0);
  ExpectConsistent(*job);

  // Cleared by hand because the edits above have set it; only then can the checks below show that
  // a volume change and an empty selection leave it alone.
  job->has_unsaved_changes = false;
  QSignalSpy modified(&data, &NoteData::NotesModified);
  data.SetVolume(1, 90);
  EXPECT_EQ(data.Notes()[1].volume, 90);
  EXPECT_EQ(modified.count(), 1);
  EXPECT_FALSE(job->has_unsaved_changes);
  data.SetGroup({}, 5);
  EXPECT_FALSE(job->has_unsaved_changes);
  EXPECT_THROW(data.SetLocked({7}, true), std::out_of_range);
}

TEST(NoteEdits, ToggleRemovesWhatStartsOrPlaysATripletThereAndElseAdds) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  Note in_triplet = MakeNote(45, 1.0, 1.5);
  data.SetNotes({}, {MakeNote(40, 1.0, 1.5), in_triplet});
  // The triplet is attached directly to the stored note. It spans steps 8 to 12, so each third
  // lasts 4/3 steps and the middle one runs from 9.33 to 10.67.
  Note& held = const_cast<Note&>(data.Notes()[1]);
  held.triplet = std::make_shared<Triplet>(data.PositionAtGrid(8, nullptr),
                                           data.PositionAtGrid(12, nullptr));
  held.triplet_index = 1;  // plays steps 9.33 .. 10.67: covers step 10 without starting on it

  EXPECT_FALSE(data.ToggleNoteAt(data.PositionAtGrid(8, nullptr), 40, 0.0));
  EXPECT_EQ(data.Notes().size(), 1u);
  // The note's own start is on step 8, yet step 10 hits it, because the place within the triplet
  // counts here.
  EXPECT_FALSE(data.ToggleNoteAt(data.PositionAtGrid(10, nullptr), 45, 0.0));
  EXPECT_TRUE(data.Notes().empty());

  data.SetGroup({}, 4);  // no notes given: nothing changes
  EXPECT_EQ(data.CurrentGroup(), 1);
  EXPECT_TRUE(data.ToggleNoteAt(data.PositionAtGrid(8, nullptr), 40, 1.5));
  ASSERT_EQ(data.Notes().size(), 1u);
  const Note& made = data.Notes()[0];
  EXPECT_EQ(made.group, 1);
  EXPECT_FLOAT_EQ(made.probability, 2.0f);
  EXPECT_DOUBLE_EQ(made.frequency, key_frequencies[40]);
  EXPECT_EQ(made.stop.grid_index, 12);
  ExpectConsistent(*job);

  // A note with a length may not be drawn over a note of the key.
  QSignalSpy steps(&job->actions, &ActionQueue::LogStep);
  // Steps 4 to 10 would run into the note that starts on step 8, so nothing is added and no undo
  // step is logged. False therefore means either "removed" or "refused"; a caller cannot tell
  // which from the result alone.
  EXPECT_FALSE(data.ToggleNoteAt(data.PositionAtGrid(4, nullptr), 40, 1.25));
  EXPECT_EQ(steps.count(), 0);
  EXPECT_EQ(data.Notes().size(), 1u);
}

TEST(NoteEdits, EdgeDragLimits) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  data.SetNotes({}, {MakeNote(40, 0.5, 1.0), MakeNote(40, 1.5, 2.0), MakeNote(40, 3.0, 3.5)});
  const Note& middle = NoteAt(*job, 40, 12);
  // The middle note covers steps 12 to 16. Its stop may go from 13, which leaves one step of
  // length, up to the next note's start at 24; its start may go from the earlier note's stop at 8
  // up to 15.
  auto stop_limits = data.EdgeDragLimits(middle, true);
  EXPECT_EQ(stop_limits.first.grid_index, 13);
  EXPECT_EQ(stop_limits.second.grid_index, 24);
  auto start_limits = data.EdgeDragLimits(middle, false);
  EXPECT_EQ(start_limits.first.grid_index, 8);  // the earlier note's stop
  EXPECT_EQ(start_limits.second.grid_index, 15);

  const Note& last = NoteAt(*job, 40, 24);
  // With no later note of the key the end of the grid is the limit, and with no earlier one its
  // first step, 0 in this song.
  EXPECT_EQ(data.EdgeDragLimits(last, true).second.grid_index, data.EndPosition().grid_index);
  const Note& first = NoteAt(*job, 40, 4);
  EXPECT_EQ(data.EdgeDragLimits(first, false).first.grid_index, 0);
}

TEST(NoteEdits, FindNoteIdxsMatchesExactTimes) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  data.SetNotes({}, {MakeNote(40, 1.0, 1.5), MakeNote(40, 1.01, 1.5), MakeNote(41, 1.0)});
  // 1.0 and 1.01 s share a step, so a comparison by grid would also return index 0. The copy at
  // 1.02 s matches nothing and is left out without an error.
  const std::vector<Note> copies = {data.Notes()[1], data.Notes()[2], MakeNote(40, 1.02, 1.5)};
  EXPECT_EQ(data.FindNoteIdxs(copies), (std::set<size_t>{1, 2}));
}
