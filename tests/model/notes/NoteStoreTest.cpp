/*
 * Exercises the note store of a job: mapping times to grid positions, deriving stops for open
 * notes, keeping the per-key indexes in step with the lists, and answering coverage queries. Most
 * tests use the song fixture, whose three 4/4 measures take steps 0..47 at 0.125 s and whose 6/8
 * measure takes steps 48..59 at 0.15 s, with the last beat at step 60 and 7.8 s. Tests fill the
 * lists first and then query, since positions and indexes are derived from the lists and the
 * beats. ExpectConsistent follows most changes to check the derived state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/model/JobFixtures.h"
#include "model/job/TranscriptionJob.h"

using fixtures::ExpectConsistent;
using fixtures::MakeNote;
using fixtures::MakeSongJob;

namespace {
struct Expected {
  int grid;
  int measure;
  int step_in_measure;
  double time;
};

// Suits positions on whole steps only, because it expects the fine index to be exactly six times
// the grid index. A triplet boundary such as fine 116 would fail here.
void ExpectPosition(const NotePosition& p, const Expected& e, const std::string& what) {
  EXPECT_EQ(p.grid_index, e.grid) << what;
  EXPECT_EQ(p.fine_index, int64_t(e.grid) * 6) << what;
  EXPECT_EQ(p.measure, e.measure) << what;
  EXPECT_EQ(p.step_in_measure, e.step_in_measure) << what;
  EXPECT_NEAR(p.time, e.time, 1e-9) << what;
}
}  // namespace

TEST(NoteStoreGrid, PositionsAtAndBeyondTheFirstAndLastBeats) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  EXPECT_EQ(data.SmallestNotesPerQuarter(), 4);
  EXPECT_EQ(data.MinSmallestNotesPerQuarter(), 2);  // the 6/8 measure

  const NotePosition end = data.EndPosition();
  ExpectPosition(end, {60, 4, 0, 7.8}, "end");
  EXPECT_EQ(end.step_seconds, 0.0);

  // Mode 0 places a start, mode 1 a stop and mode 2 rounds down. Starts are held to steps 0..59
  // and stops to 1..60, so even a note wholly outside the beats keeps at least one step. In the
  // 6/8 measure, 6.4 s is 0.4 / 0.15 = 2.67 steps in, which rounds to 3 and gives grid 48 + 3 =
  // 51.
  struct Case {
    double time;
    int mode;
    Expected expected;
  } cases[] = {
      {-1.0, 0, {0, 0, 0, 0.0}},       // a start before the first beat
      {-1.0, 1, {1, 0, 1, 0.125}},     // a stop there lasts one step
      {0.0, 1, {1, 0, 1, 0.125}},
      {0.3, 0, {2, 0, 2, 0.25}},       // rounds to the nearest step
      {2.3, 2, {18, 1, 2, 2.25}},      // the floor mode does not round up
      {2.3, 0, {18, 1, 2, 2.25}},
      {2.33, 0, {19, 1, 3, 2.375}},
      {6.4, 0, {51, 3, 3, 6.45}},      // 6/8: steps of 0.15 s, two per beat
      {7.8, 0, {59, 3, 11, 7.65}},     // a start never lies on the last beat
      {100.0, 0, {59, 3, 11, 7.65}},
  };
  for (const Case& c : cases)
    ExpectPosition(data.PositionAtTime(c.time, c.mode, nullptr), c.expected,
                   "time " + std::to_string(c.time) + " mode " + std::to_string(c.mode));
  EXPECT_EQ(data.PositionAtTime(7.8, 1), end);
  EXPECT_EQ(data.PositionAtTime(100.0, 1), end);
  EXPECT_EQ(data.PositionAtGrid(60, nullptr), end);
  // Grid indexes past the last beat clamp to the end position instead of extrapolating.
  EXPECT_EQ(data.PositionAtGrid(75, nullptr), end);
  EXPECT_NEAR(data.PositionAtGrid(51, &job->beats.back()).time, 6.45, 1e-9);  // searches back
  // 0.49 s is 3.92 steps, so rounding to the nearest would give step 4 here.
  ExpectPosition(data.PositionAtOrBefore(0.49), {3, 0, 3, 0.375}, "floor");
  const Beat* used = nullptr;
  data.PositionAtTime(6.4, 0, &used);
  // Twelve quarter beats precede the 6/8 measure, so index 13 is its second beat, at 6.3 s, the
  // last one at or before 6.4 s.
  EXPECT_EQ(used, &job->beats[13]);
}

TEST(NoteStoreGrid, BothStopRules) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  // Three open notes on one step, then a note two steps later; a lone open note in the last
  // onset of measure 2; an explicit stop before its start.
  data.SetNotes({MakeNote(30, 0.5), MakeNote(31, 2.6)},
                {MakeNote(40, 0.0), MakeNote(45, 0.0), MakeNote(50, 0.0),
                 MakeNote(40, 0.25, 0.5), MakeNote(55, 1.0, 0.9), MakeNote(60, 4.1)});
  ExpectConsistent(*job);
  const std::vector<Note> notes = data.NotesCopy();
  // Notes sharing an onset do not end each other. The next onset, at 0.25 s or step 2, ends all
  // three, though it is on key 40 and two of them are not.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(notes[i].stop.grid_index, 2) << i;
  EXPECT_EQ(notes[3].stop.grid_index, 4);
  EXPECT_EQ(notes[4].start.grid_index, 8);
  EXPECT_EQ(notes[4].stop.grid_index, 9);  // a stop at or before the start: one step later
  EXPECT_EQ(notes[5].start.grid_index, 33);
  ExpectPosition(notes[5].stop, {48, 3, 0, 6.0}, "next measure's first beat");

  // The single-note rule gives the end instead when no note of any key starts later.
  Note lone = notes[5];
  // A stop time of 0.0 means open. The call works on a copy, so the stored note keeps its stop at
  // step 48.
  data.SetStopPosition(0.0, lone);
  EXPECT_EQ(lone.stop, data.EndPosition());
  // Candidates never end an open note.
  Note first = notes[0];
  data.SetStopPosition(0.0, first);
  EXPECT_EQ(first.stop.grid_index, 2);

  // In the last measure an open note lasts to the last beat.
  data.SetNotes({}, {MakeNote(40, 7.0)});
  ExpectConsistent(*job);
  EXPECT_EQ(data.Notes()[0].stop, data.EndPosition());
  data.SetNotes({}, {MakeNote(41, 50.0, 60.0)});  // beyond the last beat
  ExpectConsistent(*job);
  // The start clamps to the last step and the stop to the last beat, which leaves a length of one
  // step.
  EXPECT_EQ(data.Notes()[0].start.grid_index, 59);
  EXPECT_EQ(data.Notes()[0].stop, data.EndPosition());
}

TEST(NoteStoreGrid, OpenStopBeforeATripletThirdSnapsToTheStepAfterIt) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  std::vector<Note> notes = {MakeNote(40, 2.0), MakeNote(50, 2.5, 2.0 + 2.0 / 3)};
  data.SetNotes({}, notes);
  notes = data.NotesCopy();
  // The second note plays the second third of a triplet over grid 18..22.
  notes[1].triplet = std::make_shared<Triplet>(data.PositionAtGrid(18, nullptr),
                                               data.PositionAtGrid(22, nullptr));
  // The index counts from zero, so this is the middle third. Its start at fine 18 * 6 + 8 = 116
  // lies between steps 19 (fine 114) and 20 (fine 120).
  notes[1].triplet_index = 1;
  ASSERT_TRUE(notes[1].InTriplet());
  data.SetNoteList(notes);
  // The stops are derived again here because the triplet was attached after SetNotes had worked
  // them out.
  data.UpdateOpenStops();
  EXPECT_EQ(data.Notes()[1].StartPosition().fine_index, 18 * 6 + 8);
  EXPECT_EQ(data.Notes()[0].stop.grid_index, 20);  // fine 116 rounded up to a whole step
}

TEST(NoteStoreGrid, SmallestNotesPerQuarterIsRaisedToWhatTheMeasuresNeed) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  data.SetNotes({}, {MakeNote(40, 6.3, 6.6)});
  int changed = 0;
  QObject::connect(&data, &NoteData::SmallestNotesPerQuarterChanged, [&] { ++changed; });
  // The 6/8 measure needs two steps per quarter for its eighths, so a request for 1 ends up as 2.
  // The return value, the setting and the grid must all agree on the raised value.
  EXPECT_EQ(job->SetSmallestNotesPerQuarter(1), 2);
  EXPECT_EQ(changed, 2);  // raised by the grid rebuild, then the value changed
  EXPECT_EQ(job->export_settings.smallest_notes_per_quarter, 2);
  EXPECT_EQ(data.Notes()[0].start.grid_index, 25);  // 12.5 quarters * 2
  ExpectConsistent(*job);
  EXPECT_EQ(job->SetSmallestNotesPerQuarter(1), 2);
  // The repeated request resolves to the value already in force, so no further signal is sent.
  EXPECT_EQ(changed, 2);

  EXPECT_EQ(job->SetSmallestNotesPerQuarter(8), 8);
  EXPECT_EQ(data.Notes()[0].start.grid_index, 100);
  ExpectConsistent(*job);
}

TEST(NoteStore, ReplacingListsAlwaysRebuildsTheIndexes) {
  auto job = fixtures::MakeJob();  // no beats: no grid
  NoteData& data = job->note_data;
  data.SetNotes({MakeNote(20, 1.0), MakeNote(21, 2.0)},
                {MakeNote(40, 0.0), MakeNote(40, 1.0), MakeNote(41, 0.5)});
  ExpectConsistent(*job);
  data.SetNoteList({MakeNote(50, 0.0)});
  data.SetCandidates({});
  ExpectConsistent(*job);
  EXPECT_EQ(data.NoteIndex().at(50).size(), 1u);

  auto song = MakeSongJob();
  song->note_data.SetNotes({MakeNote(20, 1.0)}, {MakeNote(40, 0.0), MakeNote(40, 0.0)});
  song->note_data.SetNoteList({MakeNote(41, 1.0, 2.0)});
  song->note_data.SetCandidates({MakeNote(42, 3.0), MakeNote(43, 3.0)});
  // The index is keyed by piano key, so two entries mean keys 42 and 43, with nothing left of the
  // replaced key 20.
  EXPECT_EQ(song->note_data.CandidateIndex().size(), 2u);
  song->note_data.Clear();
  ExpectConsistent(*song);
  EXPECT_TRUE(song->note_data.NoteIndex().empty());
}

TEST(NoteStore, IndexKeepsListOrderAndFindsTheFirstNote) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  data.SetNotes({}, {MakeNote(40, 1.0, 1.5), MakeNote(40, 1.01, 2.0), MakeNote(40, 0.0, 0.5)});
  ExpectConsistent(*job);
  // 1.0 s and 1.01 s both round to step 8, and of notes sharing key and step the one earlier in
  // the list is returned.
  Note* found = data.FindNote(data.NoteIndex(), 40, 8);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->stop_time, 1.5);
  EXPECT_EQ(data.FindNote(data.NoteIndex(), 40, 9), nullptr);
  EXPECT_EQ(data.FindNote(data.NoteIndex(), 41, 8), nullptr);

  std::vector<Note> rebuilt;
  // Rebuilding changes the order: the note at 0.0 s was last in the list and comes first here,
  // while the two on step 8 keep their list order.
  data.RebuildFromIndex(data.NoteIndex(), rebuilt);
  ASSERT_EQ(rebuilt.size(), 3u);
  EXPECT_EQ(rebuilt[0].start_time, 0.0);  // grid order within the key
  EXPECT_EQ(rebuilt[1].stop_time, 1.5);

  std::vector<Note*> all = data.AllNotes();
  // The result is a set of list indexes, so argument order and repeats do not matter. A pointer to
  // a note outside the list is skipped, whereas NotesAt throws for a bad index.
  EXPECT_EQ(data.IndicesOf({all[2], all[0], all[2]}), (std::set<size_t>{0, 2}));
  Note outside;
  EXPECT_TRUE(data.IndicesOf({&outside}).empty());
  EXPECT_THROW(data.NotesAt({3}), std::out_of_range);
}

TEST(NoteStore, CoverageQueries) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  // Key 40: grid 0..4, 4..12; key 41: grid 2..3.
  data.SetNotes({}, {MakeNote(40, 0.0, 0.5), MakeNote(40, 0.5, 1.5), MakeNote(41, 0.25, 0.375)});
  std::vector<Note*> n = data.AllNotes();

  NoteCoverage at4;
  // A note covers its start step but not its stop step. At step 4 only the second note counts, as
  // the first one's stop is exclusive; "ending" means the last covered step, which is step 3 for
  // the first note.
  data.CoverageAtStep(40, 4, &at4);
  EXPECT_EQ(at4.starting, std::vector<Note*>{n[1]});
  EXPECT_TRUE(at4.ending.empty() && at4.spanning.empty());
  NoteCoverage at3;
  data.CoverageAtStep(40, 3, &at3);
  EXPECT_EQ(at3.ending, std::vector<Note*>{n[0]});
  NoteCoverage at6;
  data.CoverageAtStep(40, 6, &at6);
  EXPECT_EQ(at6.spanning, std::vector<Note*>{n[1]});
  NoteCoverage none;
  data.CoverageAtStep(40, 12, &none);
  EXPECT_FALSE(none.Any());
  // A null result pointer is accepted.
  data.CoverageAtStep(40, 0, nullptr);

  NoteCoverage range;
  // The range is given in fine steps, six per grid step. The first note stops at fine 24 and the
  // second starts there, both inside 12..30; the range 30..36 below lies wholly within the second
  // note, so that one spans it.
  data.CoverageInRange(40, 12, 30, {}, &range);  // fine 12..30: grid 2..5
  EXPECT_EQ(range.ending, std::vector<Note*>{n[0]});
  EXPECT_EQ(range.starting, std::vector<Note*>{n[1]});
  NoteCoverage excluded;
  data.CoverageInRange(40, 12, 30, {n[0]}, &excluded);
  EXPECT_TRUE(excluded.ending.empty());
  NoteCoverage inside;
  data.CoverageInRange(40, 30, 36, {}, &inside);
  EXPECT_EQ(inside.spanning, std::vector<Note*>{n[1]});

  // A beat reaches to its neighbours on both sides. Beat 5, at 2.5 s, therefore covers 2.0..3.0 s,
  // where no note sounds.
  EXPECT_EQ(data.NotesNearBeats({1}), (std::set<size_t>{0, 1, 2}));  // 0.0 .. 1.0 s
  EXPECT_EQ(data.NotesNearBeats({5}), (std::set<size_t>{}));
  EXPECT_THROW(data.NotesNearBeats({99}), std::out_of_range);
}

TEST(NoteStore, RecomputeAndRepositionFollowMovedBeats) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  data.SetNotes({MakeNote(30, 2.5)}, {MakeNote(40, 2.5, 3.0), MakeNote(41, 0.5)});
  std::vector<std::set<size_t>> redraws;
  QObject::connect(&data, &NoteData::RedrawNoteIdxs,
                   [&](std::set<size_t> idxs) { redraws.push_back(idxs); });

  job->beats[5].time = 2.7;  // beat 2 of measure 1 moves later: 2.5 s now lies before it
  data.RepositionNotes({0});
  EXPECT_EQ(redraws, (std::vector<std::set<size_t>>{{0}}));
  // Beat 4 now lasts 0.7 s, or 0.175 s per step. 2.5 s is 0.5 / 0.175 = 2.86 steps after it, which
  // rounds to 3 and gives 16 + 3 = 19.
  EXPECT_EQ(data.Notes()[0].start.grid_index, 19);
  ExpectConsistent(*job);

  // Keys 0..35 take in the candidate on key 30 but neither note.
  data.RecomputePositions(SpectrogramArea(0, 35, 0.0, 10.0));  // candidates only
  EXPECT_EQ(data.Candidates()[0].start.grid_index, 19);
  data.RecomputePositions(SpectrogramArea());
  ExpectConsistent(*job);
  EXPECT_THROW(data.RepositionNotes({7}), std::out_of_range);
}

TEST(NoteStore, BrokenBeatListsDoNotDivideByZero) {
  auto job = fixtures::MakeJob();
  // Beats at one time, and a first beat without a time-signature bottom.
  job->beats = {Beat(1, 1.0, 4, 0, 120, 0), Beat(2, 1.0), Beat(3, 1.0), Beat(4, 1.0),
                Beat(1, 1.0)};
  // The measures must be rebuilt from the replaced beats before notes are placed on them.
  job->beats_analyzer.UpdateMeasures();
  NoteData& data = job->note_data;
  data.SetNotes({MakeNote(20, 1.0)}, {MakeNote(40, 1.0), MakeNote(41, 0.0, 3.0)});
  for (const Note& note : data.NotesCopy()) {
    // isfinite rejects both infinity and NaN, the two results of dividing by a zero beat length.
    EXPECT_TRUE(std::isfinite(note.start.time));
    EXPECT_TRUE(std::isfinite(note.stop.time));
    EXPECT_TRUE(std::isfinite(note.start.step_seconds));
  }
  const BeatsAnalyzer& beats = job->beats_analyzer;
  EXPECT_EQ(beats.BeatBpm(&job->beats[0]), 0.0);
  EXPECT_EQ(beats.AverageBpm(&job->beats[2]), 0.0);
  EXPECT_TRUE(std::isfinite(beats.measure_starts_.back()));
  EXPECT_EQ(data.MinSmallestNotesPerQuarter(), 1);
  ExpectConsistent(*job);
}
