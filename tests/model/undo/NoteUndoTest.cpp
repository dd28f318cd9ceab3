/*
 * Pushes note edits through a job's action queue and compares captured states of the whole job
 * around undo and redo. Most checks start from one edited song whose queue is marked saved, so the
 * unsaved flag has a known origin. Further tests cover the limit on stored steps, the signals that
 * enable undo and redo, and a second thread that reads the job under the data lock while steps are
 * being restored.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <QSignalSpy>

#include "tests/model/JobFixtures.h"
#include "tests/model/JobState.h"
#include "model/job/TranscriptionJob.h"

using fixtures::Capture;
using fixtures::ExpectConsistent;
using fixtures::ExpectExactUndoRedo;
using fixtures::ExpectSameState;
using fixtures::MakeNote;
using fixtures::MakeSongJob;
using fixtures::Placed;

namespace {
// Notes in both metres, open and closed, with candidates that edits can take over.
std::shared_ptr<TranscriptionJob> MakeEditedSong() {
  auto job = MakeSongJob();
  job->note_data.SetNotes(
      {MakeNote(40, 3.0, 0.0, 0.3f), MakeNote(52, 4.0, 0.0, 0.2f), MakeNote(33, 1.0, 0.0, 0.4f)},
      {MakeNote(40, 0.5, 1.0, 0.6f), MakeNote(40, 1.5, 0.0, 0.7f), MakeNote(52, 2.0, 2.5, 0.8f),
       MakeNote(60, 6.3, 0.0, 0.9f)});
  // The saved position is the empty stack, so undoing each later step must clear the unsaved flag
  // again.
  job->actions.MarkSaved();
  job->has_unsaved_changes = false;
  return job;
}
}  // namespace

TEST(NoteUndo, EveryNoteActionUndoesAndRedoesExactly) {
  // The type picks the action that MakeAction builds, and fill then sets only the fields which
  // that type needs. Fill also gets the job because some values, such as a grid position, have to
  // come from its own note data.
  struct Case {
    const char* name;
    ActionType type;
    bool dynamic_threshold;
    std::function<void(TranscriptionJob&, UndoRedoAction&)> fill;
  } cases[] = {
      {"change notes", CHANGE_NOTES, false,
       [](TranscriptionJob& job, UndoRedoAction& a) {
         a.remove_note_idxs = {1};
         a.add_notes = {Placed(job, 40, 3.0, 3.5)};
       }},
      {"change notes, adapting", CHANGE_NOTES, true,
       [](TranscriptionJob& job, UndoRedoAction& a) {
         a.adapt_thresholds = true;
         a.remove_note_idxs = {2};
         a.add_notes = {Placed(job, 40, 2.5, 0.0)};
       }},
      {"start", NOTE_SET_START_TIME, false,
       [](TranscriptionJob& job, UndoRedoAction& a) {
         a.start_positions = {{job.note_data.PositionAtGrid(32, nullptr), 2}};
       }},
      {"stops", NOTE_SET_STOP_TIME, false,
       [](TranscriptionJob&, UndoRedoAction& a) { a.stop_times = {{0.0, 0}, {2.75, 2}}; }},
      {"group", NOTE_SET_GROUP, false,
       [](TranscriptionJob&, UndoRedoAction& a) { a.groups = {{3, {0, 2}}}; }},
      {"lock", NOTE_SET_LOCK, false,
       [](TranscriptionJob&, UndoRedoAction& a) { a.locks = {{true, {1, 3}}}; }},
      {"volume", NOTE_SET_VOLUME, false,
       [](TranscriptionJob&, UndoRedoAction& a) { a.volumes = {{100, 0}, {20, 3}}; }},
      {"grid", SMALLEST_NOTES_PER_QUARTER, false,
       [](TranscriptionJob&, UndoRedoAction& a) {
         a.smallest_notes_per_quarter_changes = {{8, 4}};
       }},
  };
  // Each case gets a fresh song, so the note indexes in the table refer to the same starting notes
  // whatever ran before.
  for (const Case& c : cases) {
    auto job = MakeEditedSong();
    job->dynamic_note_threshold = c.dynamic_threshold;
    auto action = job->MakeAction(c.type);
    c.fill(*job, *action);
    // Captured after the threshold flag is set, so that the edit alone separates the two states.
    const auto before = Capture(*job);
    const auto after = ExpectExactUndoRedo(*job, action, c.name);
    // The edit did something (or at least the grid or a flag changed).
    bool changed = before.smallest_notes_per_quarter != after.smallest_notes_per_quarter ||
                   before.notes.size() != after.notes.size();
    // Equal sizes are a precondition for indexing both lists with i. When the sizes differ,
    // changed is already true and the body never runs.
    for (size_t i = 0; !changed && i < after.notes.size(); ++i) {
      const Note& a = before.notes[i];
      const Note& b = after.notes[i];
      changed = a.start != b.start || a.stop != b.stop || a.group != b.group ||
                a.locked != b.locked || a.volume != b.volume;
    }
    // An action that did nothing would pass the undo and redo comparison trivially, so a visible
    // change is required as well.
    EXPECT_TRUE(changed) << c.name;
  }
}

TEST(NoteUndo, FortyOneTogglesKeepTheNewestForty) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  fixtures::JobState after_first;
  for (int g = 0; g < 41; ++g) {
    // Every toggle has its own grid index, so none removes an earlier note and 41 notes remain.
    EXPECT_TRUE(data.ToggleNoteAt(data.PositionAtGrid(g, nullptr), 40 + g % 3, 0.0));
    if (g == 0) after_first = Capture(*job);
  }
  EXPECT_EQ(data.Notes().size(), 41u);
  // The spy is created after the toggles and thus counts undo steps only. Of the 45 calls, the
  // last five find an empty stack and log nothing.
  QSignalSpy steps(&job->actions, &ActionQueue::LogStep);
  for (int i = 0; i < 45; ++i) job->actions.Undo();
  EXPECT_EQ(steps.count(), 40);
  // The step of the first toggle was dropped, so its note can no longer be undone and the state
  // after it is the oldest one reachable.
  ExpectSameState(after_first, Capture(*job), "oldest step gone");
  ExpectConsistent(*job);
}

TEST(NoteUndo, UnsavedFlagAndEnabledActionsFollowNoteEdits) {
  auto job = MakeEditedSong();
  NoteData& data = job->note_data;
  std::vector<std::pair<bool, bool>> enabled;
  QObject::connect(&job->actions, &ActionQueue::EnabledActionsChanged,
                   [&](bool u, bool r) { enabled.emplace_back(u, r); });

  auto volume = job->MakeAction(NOTE_SET_VOLUME);
  volume->volumes = {{90, 0}};
  job->actions.DoAction(volume);
  EXPECT_FALSE(job->has_unsaved_changes);  // volume alone leaves the flag
  EXPECT_TRUE(job->actions.IsLatestAction(volume));

  data.ToggleNoteAt(data.PositionAtGrid(20, nullptr), 70, 0.0);
  EXPECT_TRUE(job->has_unsaved_changes);
  job->actions.Undo();
  EXPECT_TRUE(job->has_unsaved_changes);  // saved at the empty stack, one step remains
  job->actions.Undo();
  EXPECT_FALSE(job->has_unsaved_changes);
  job->actions.Redo();
  // Redoing the volume edit sets the flag although doing it did not, because the queue has now
  // left its saved position.
  EXPECT_TRUE(job->has_unsaved_changes);
  const std::vector<std::pair<bool, bool>> expected = {
      {true, false}, {true, false}, {true, true}, {false, true}, {true, true}};
  // The five entries are volume, toggle, undo, undo and redo. The comparison must come before the
  // steps below, which would add more.
  EXPECT_EQ(enabled, expected);

  // Saved with a step on the stack: an undo leaves it, the redo returns to it.
  job->SetHasUnsavedChanges(false, true);
  job->actions.Undo();
  EXPECT_TRUE(job->has_unsaved_changes);
  job->actions.Redo();
  EXPECT_FALSE(job->has_unsaved_changes);
}

TEST(NoteUndo, ReadersNeverSeeAHalfRestoredJob) {
  auto job = MakeEditedSong();
  NoteData& data = job->note_data;
  // Switching the grid size moves beats and notes alike, so every undo and redo in the loop below
  // has all three to keep in step.
  auto finer = job->MakeAction(SMALLEST_NOTES_PER_QUARTER);
  finer->smallest_notes_per_quarter_changes = {{8, 4}};
  job->actions.DoAction(finer);

  // A reader such as playback or a writer: under the lock, the grid size, the beat grid and
  // the note positions must always agree.
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      // Taken anew in each pass and released at its end, also on continue, so the undoing thread
      // gets its turn.
      auto lock = data.Lock();
      const int n = data.SmallestNotesPerQuarter();
      const std::vector<double>& quarters = job->beats_analyzer.beat_quarter_positions_;
      // The sizes must agree before quarters is indexed by beat.
      if (quarters.size() != job->beats.size()) {
        ++torn;
        continue;
      }
      // Adding 0.5 before the cast rounds to the nearest cell: a beat at quarter 2.5 with n = 4
      // gives 10.5, hence cell 10.
      for (size_t i = 0; i < job->beats.size(); ++i)
        if (data.GridIndexOfBeat(&job->beats[i]) != int(quarters[i] * n + 0.5)) ++torn;
      for (const Note& note : data.Notes())
        if (note.start.grid_index != data.PositionAtTime(note.start_time, 0).grid_index) ++torn;
    }
  });
  for (int i = 0; i < 2000; ++i) {
    job->actions.Undo();
    job->actions.Redo();
  }
  // The reader loops until it sees this, so it must be set before the join.
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}
