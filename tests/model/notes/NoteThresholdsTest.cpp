#include <gtest/gtest.h>

#include "tests/model/JobFixtures.h"
#include "tests/model/JobState.h"
#include "model/job/TranscriptionJob.h"

using fixtures::Capture;
using fixtures::ExpectConsistent;
using fixtures::ExpectSameState;
using fixtures::MakeNote;
using fixtures::MakeSongJob;

// Grid step g of the song fixture's 4/4 measures starts at g * 0.125 s (4 steps per quarter).
namespace {
const SpectrogramAreaList kEverywhere;

// Ten candidates of rising probability on keys 30..39 and five notes on keys 60..64, the two
// last made by hand.
std::shared_ptr<TranscriptionJob> MakeDetectedSong() {
  auto job = MakeSongJob();
  std::vector<Note> candidates, notes;
  for (int i = 0; i < 10; ++i) candidates.push_back(MakeNote(30 + i, 0.25 * i, 0.0, 0.04f * i));
  const float note_probabilities[] = {0.9f, 0.6f, 2.0f, 0.7f, 2.0f};
  for (int i = 0; i < 5; ++i)
    notes.push_back(MakeNote(60 + i, 0.5 * i, 0.0, note_probabilities[i]));
  job->note_data.SetNotes(candidates, notes);
  job->has_unsaved_changes = false;
  return job;
}

std::set<int> Keys(const std::vector<Note>& list) {
  std::set<int> keys;
  for (const Note& note : list) keys.insert(note.key);
  return keys;
}
}  // namespace

TEST(NoteThresholds, SliderPromotesTheMostProbableAndDemotesTheLeast) {
  auto job = MakeDetectedSong();
  NoteData& data = job->note_data;
  const auto before = Capture(*job);
  struct Case {
    double x;
    size_t notes, candidates;
  } cases[] = {{0.25, 8, 7}, {0.04, 5, 10}, {1.0, 15, 0}, {2.0, 15, 0}, {-1.0, 2, 13},
               {-0.2, 4, 11}, {0.0, 5, 10}};
  for (const Case& c : cases) {
    data.ApplyThresholdSlider(kEverywhere, c.x);
    EXPECT_EQ(data.Notes().size(), c.notes) << c.x;
    EXPECT_EQ(data.Candidates().size(), c.candidates) << c.x;
    ExpectConsistent(*job);
  }
  EXPECT_EQ(Keys(data.Notes()), (std::set<int>{60, 61, 62, 63, 64}));
  // Back at the start: released, nothing is recorded and the lists are as they were.
  data.FinishThresholdSlider();
  EXPECT_FALSE(job->has_unsaved_changes);
  ExpectSameState(before, Capture(*job), "dragged back");
  job->actions.Undo();
  ExpectSameState(before, Capture(*job), "nothing to undo");
}

TEST(NoteThresholds, ReleasingRecordsOneExactAction) {
  auto job = MakeDetectedSong();
  NoteData& data = job->note_data;
  const auto before = Capture(*job);
  data.StartThresholdSession(kEverywhere);
  data.ApplyThresholdSlider(kEverywhere, 0.1);
  data.ApplyThresholdSlider(kEverywhere, 0.25);
  data.FinishThresholdSlider();
  EXPECT_TRUE(job->has_unsaved_changes);
  EXPECT_EQ(Keys(data.Notes()), (std::set<int>{37, 38, 39, 60, 61, 62, 63, 64}));
  EXPECT_EQ(data.Candidates().size(), 7u);
  ExpectConsistent(*job);
  const auto promoted = Capture(*job);
  job->actions.Undo();
  ExpectSameState(before, Capture(*job), "promotion undone");
  job->actions.Redo();
  ExpectSameState(promoted, Capture(*job), "promotion redone");

  // Demoted notes that took over no candidate are kept as candidates, not lost; notes made
  // by hand stay.
  data.ApplyThresholdSlider(kEverywhere, -1.0);
  data.FinishThresholdSlider();
  EXPECT_EQ(Keys(data.Notes()), (std::set<int>{62, 64}));
  EXPECT_EQ(data.Candidates().size(), 13u);
  EXPECT_EQ(Keys(data.Candidates()).count(61), 1u);
  ExpectConsistent(*job);
  const auto demoted = Capture(*job);
  job->actions.Undo();
  EXPECT_EQ(Keys(data.Notes()), Keys(promoted.notes));
  EXPECT_EQ(Keys(data.Candidates()), Keys(promoted.candidates));
  ExpectConsistent(*job);
  job->actions.Redo();
  ExpectSameState(demoted, Capture(*job), "demotion redone");
}

TEST(NoteThresholds, SelectionLocksAndTiesDecideWhatMoves) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  // Four candidates of one probability, in list order A..D, and two notes.
  data.SetNotes({MakeNote(30, 1.0, 0.0, 0.3f), MakeNote(31, 1.0, 0.0, 0.3f),
                 MakeNote(32, 1.0, 0.0, 0.3f), MakeNote(33, 1.0, 0.0, 0.3f)},
                {MakeNote(60, 1.0, 0.0, 0.6f), MakeNote(61, 3.0, 0.0, 0.6f)});
  data.SetLocked({0}, true);
  data.ApplyThresholdSlider(kEverywhere, 0.5);
  EXPECT_EQ(Keys(data.Notes()), (std::set<int>{32, 33, 60, 61}));  // the later of the ties
  data.ApplyThresholdSlider(kEverywhere, -1.0);
  EXPECT_EQ(Keys(data.Notes()), (std::set<int>{60}));  // the locked note stays
  data.ApplyThresholdSlider(kEverywhere, 0.0);
  data.FinishThresholdSlider();

  // Only the selection moves: it holds note 61 and no candidate.
  SpectrogramAreaList selection;
  selection.Add(SpectrogramArea(55, 65, 2.5, 3.5));
  data.ApplyThresholdSlider(selection, 1.0);
  EXPECT_EQ(data.Notes().size(), 2u);
  data.ApplyThresholdSlider(selection, -1.0);
  EXPECT_EQ(Keys(data.Notes()), (std::set<int>{60}));
  data.FinishThresholdSlider();
  EXPECT_EQ(Keys(data.Candidates()), (std::set<int>{30, 31, 32, 33, 61}));
}

TEST(NoteThresholds, DynamicThresholdLearnsFromHandEdits) {
  auto job = MakeSongJob();
  job->dynamic_note_threshold = true;
  NoteData& data = job->note_data;
  // Key 40 candidates at steps 8, 30, 40, 44, 46; grid 40 starts at 5.0 s.
  data.SetNotes({MakeNote(40, 1.0, 0.0, 0.9f), MakeNote(40, 3.75, 0.0, 0.45f),
                 MakeNote(40, 5.0, 0.0, 0.9f), MakeNote(40, 5.5, 0.0, 0.42f),
                 MakeNote(40, 5.75, 0.0, 0.41f)},
                {});
  EXPECT_TRUE(data.ToggleNoteAt(data.PositionAtGrid(40, nullptr), 40, 0.0));
  EXPECT_DOUBLE_EQ(job->key_thresholds.Get(40), 0.08);
  std::set<int> steps;
  for (const Note& note : data.Notes()) steps.insert(note.start.grid_index);
  EXPECT_EQ(steps, (std::set<int>{40, 44}));
  EXPECT_EQ(data.Candidates().size(), 3u);  // steps 8, 30 and 46
  ExpectConsistent(*job);

  // Removing moves the key's bias down and takes later weak notes with it.
  auto removal = MakeSongJob();
  removal->dynamic_note_threshold = true;
  NoteData& notes = removal->note_data;
  notes.SetNotes({}, {MakeNote(40, 1.25, 0.0, 0.9f), MakeNote(40, 2.5, 0.0, 0.55f),
                      MakeNote(40, 3.75, 0.0, 0.6f), MakeNote(40, 4.5, 0.0, 2.0f),
                      MakeNote(41, 5.0, 0.0, 0.3f)});
  EXPECT_FALSE(notes.ToggleNoteAt(notes.PositionAtGrid(10, nullptr), 40, 0.0));
  EXPECT_DOUBLE_EQ(removal->key_thresholds.Get(40), -0.08);
  std::vector<float> left;
  for (const Note& note : notes.Notes()) left.push_back(note.probability);
  EXPECT_EQ(left, (std::vector<float>{0.6f, 2.0f, 0.3f}));
  removal->actions.Undo();
  EXPECT_DOUBLE_EQ(removal->key_thresholds.Get(40), 0.0);
  EXPECT_EQ(notes.Notes().size(), 5u);

  // Two notes of one key in one action update its bias twice before the scan.
  auto twice = MakeSongJob();
  twice->dynamic_note_threshold = true;
  Note a = MakeNote(40, 1.0, 0.0, 2.0f), b = MakeNote(40, 2.0, 0.0, 2.0f);
  a.start = twice->note_data.PositionAtTime(1.0, 0);
  b.start = twice->note_data.PositionAtTime(2.0, 0);
  twice->note_data.AddNotes({a, b}, true);
  EXPECT_NEAR(twice->key_thresholds.Get(40), 0.08 + 0.32 / 5, 1e-12);
}
