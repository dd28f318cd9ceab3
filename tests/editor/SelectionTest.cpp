// The note selection drawn from the plots and the time ruler, select all, and the triplet
// toggle on the selected notes with its undo steps.
#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "model/job/TranscriptionJob.h"
#include "tests/editor/EditorFixture.h"

namespace {

using editor_test::EditorFixture;
using editor_test::MakeShownJob;

// Notes placed on the grid (beats every 0.5 s, steps of 0.125 s), as edits hand them over.
std::shared_ptr<TranscriptionJob> ShowNotes(DisplayManager& d,
                                            const std::vector<std::pair<int, double>>& notes) {
  auto job = MakeShownJob();
  editor_test::AddNotes(*job, notes);
  d.SetTimeVertical(false);
  d.SetJob(job);
  d.SetSpectrogram(&job->spectrogram, &d.ColorMaps()[0]);
  d.SetHorizontalZoom(0.5);
  QApplication::processEvents();
  return job;
}

std::vector<int> SelectedKeys(DisplayManager& d) {
  std::vector<int> keys;
  for (const Note* note : d.SelectedNotes()) keys.push_back(note->key);
  return keys;
}

// A right-button drag in the plots from (time, key) to (time, key).
void DragBox(DisplayManager& d, double t0, double k0, double t1, double k1,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  internal::PlotsManager& p = d.plots_manager_;
  d.OnPlotsMouseDown(p.TimeToX(t0), p.KeyToY(k0), Qt::RightButton, modifiers);
  d.OnPlotsMouseMove(p.TimeToX(t1), p.KeyToY(k1), modifiers);
  d.OnPlotsMouseUp(p.TimeToX(t1), p.KeyToY(k1), Qt::RightButton);
}

TEST(SelectionTest, ABoxSelectsTheNotesWhoseKeyAndStartLieInIt) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  // Key 41 at 1.0 s, 42 at 1.5 s, 40 at 1.0 s (outside the keys), 41 at 0.5 s (starts before).
  ShowNotes(d, {{41, 1.0}, {42, 1.5}, {40, 1.0}, {41, 0.5}});
  DragBox(d, 0.9, 40.3, 2.0, 42.7);
  EXPECT_EQ(SelectedKeys(d), (std::vector<int>{41, 42}));
  const SpectrogramArea area = d.SelectionAreas().areas.at(0);  // a copy: the next drag replaces it
  // The press is kept in whole scene pixels: within a pixel of the keys dragged over.
  const double key_per_px = 1.0 / (d.plots_manager_.KeyToY(40) - d.plots_manager_.KeyToY(41));
  EXPECT_NEAR(area.key_low, 40.3, key_per_px);
  EXPECT_NEAR(area.key_high, 42.7, key_per_px);
  ASSERT_EQ(d.plots_manager_.selection_box_items_.size(), 1u);
  EXPECT_TRUE(d.plots_manager_.selection_box_items_[0]->isVisible());
  // Up and to the left over the same rectangle gives the same box.
  DragBox(d, 2.0, 42.7, 0.9, 40.3);
  EXPECT_EQ(SelectedKeys(d), (std::vector<int>{41, 42}));
  const double time_per_px = d.plots_manager_.XToTime(1) - d.plots_manager_.XToTime(0);
  EXPECT_NEAR(d.SelectionAreas().areas.at(0).start, area.start, time_per_px);
  EXPECT_NEAR(d.SelectionAreas().areas.at(0).key_high, area.key_high, key_per_px);
  EXPECT_EQ(d.SelectionAreas().areas.size(), 1u) << "without Ctrl a box replaces the others";
  // With Ctrl the earlier box and its notes stay.
  DragBox(d, 0.4, 40.6, 0.7, 41.4, Qt::ControlModifier);
  EXPECT_EQ(SelectedKeys(d), (std::vector<int>{41, 42, 41}));
  EXPECT_EQ(d.SelectionAreas().areas.size(), 2u);
}

TEST(SelectionTest, ADragBeginsAtTheToleranceAndAClickClearsTheSelection) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  ShowNotes(d, {{41, 1.0}});
  internal::PlotsManager& p = d.plots_manager_;
  const double x = p.TimeToX(1.0), y = p.KeyToY(30);
  const int tolerance = d.drag_threshold_px_;
  d.OnPlotsMouseDown(x, y, Qt::RightButton, Qt::NoModifier);
  d.OnPlotsMouseMove(x + tolerance - 1, y - tolerance + 1, Qt::NoModifier);
  EXPECT_FALSE(d.HasSelectionBox()) << "nine pixels along both axes";
  d.OnPlotsMouseMove(x + tolerance, y, Qt::NoModifier);
  EXPECT_TRUE(d.HasSelectionBox()) << "ten pixels along one";
  d.OnPlotsMouseUp(x + tolerance, y, Qt::RightButton);
  DragBox(d, 0.5, 40, 2.0, 42);
  ASSERT_EQ(d.SelectedNotes().size(), 1u);
  // A right click away from notes with a selection clears it and sounds nothing.
  QSignalSpy changed(&d, &DisplayManager::SelectionChanged);
  QSignalSpy played(&d, &DisplayManager::PlayNoteSignal);
  d.OnPlotsMouseDown(x, y, Qt::RightButton, Qt::NoModifier);
  d.OnPlotsMouseUp(x, y, Qt::RightButton);
  EXPECT_FALSE(d.HasSelectionBox());
  EXPECT_TRUE(d.SelectedNotes().empty());
  EXPECT_TRUE(p.selection_box_items_.empty());
  EXPECT_GE(changed.size(), 1);
  EXPECT_EQ(played.size(), 0);
  // Clearing again, with nothing selected, still tells the window and sounds the key.
  changed.clear();
  d.OnPlotsMouseDown(x, y, Qt::RightButton, Qt::NoModifier);
  d.OnPlotsMouseUp(x, y, Qt::RightButton);
  EXPECT_GE(changed.size(), 1);
  ASSERT_EQ(played.size(), 1);
  EXPECT_EQ(played[0][0].toInt(), 30);
}

// Deleting the selected notes takes their box away too: drawn around nothing it would count
// none. A box that still holds a locked note stays; undo brings the notes back unselected.
TEST(SelectionTest, DeletingTheSelectedNotesTakesTheirBoxAway) {
  struct Case {
    const char* what;
    bool lock_one;
    bool box_stays;
  };
  for (const Case& c : {Case{"every note deleted", false, false}, Case{"a locked note kept", true, true}}) {
    SCOPED_TRACE(c.what);
    EditorFixture f;
    DisplayManager& d = *f.display_;
    auto job = ShowNotes(d, {{41, 1.0}, {42, 1.5}, {60, 3.0}});
    if (c.lock_one) job->note_data.SetLocked({1}, true);
    DragBox(d, 0.9, 40.5, 2.0, 42.5);
    ASSERT_EQ(d.SelectedNotes().size(), 2u);
    QSignalSpy changed(&d, &DisplayManager::SelectionChanged);
    d.DeleteSelectedNotes();
    EXPECT_EQ(job->note_data.Notes().size(), c.lock_one ? 2u : 1u);
    EXPECT_EQ(d.HasSelectionBox(), c.box_stays);
    EXPECT_EQ(d.plots_manager_.selection_box_items_.size(), c.box_stays ? 1u : 0u);
    EXPECT_EQ(SelectedKeys(d), c.lock_one ? std::vector<int>{42} : std::vector<int>{});
    EXPECT_GE(changed.size(), 1);
    job->actions.Undo();
    EXPECT_EQ(job->note_data.Notes().size(), 3u);
    EXPECT_EQ(d.HasSelectionBox(), c.box_stays);
  }
}

TEST(SelectionTest, TheRulerSelectsATimeRangeOverAllKeys) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  ShowNotes(d, {{0, 1.0}, {87, 1.5}, {44, 3.0}});
  internal::PlotsManager& p = d.plots_manager_;
  const double x0 = p.TimeToX(0.9);
  d.OnTimelineMouseDown(x0, 5, Qt::RightButton, Qt::NoModifier);
  d.OnTimelineMouseMove(x0 + d.drag_threshold_px_ - 1, 5);
  EXPECT_FALSE(d.HasSelectionBox());
  d.OnTimelineMouseMove(p.TimeToX(2.0), 5);
  d.OnTimelineMouseUp(p.TimeToX(2.0), 5, Qt::RightButton);
  EXPECT_EQ(SelectedKeys(d), (std::vector<int>{0, 87}));
  // A click on the ruler leaves the selection alone.
  d.OnTimelineMouseDown(x0, 5, Qt::RightButton, Qt::NoModifier);
  d.OnTimelineMouseUp(x0, 5, Qt::RightButton);
  EXPECT_EQ(SelectedKeys(d), (std::vector<int>{0, 87}));
}

TEST(SelectionTest, SelectAllTakesEveryNoteAndTheListFollowsEdits) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  // Without a job the box is made but selects nothing.
  d.SelectAll();
  EXPECT_TRUE(d.HasSelectionBox());
  EXPECT_TRUE(d.SelectedNotes().empty());

  auto job = ShowNotes(d, {{0, 0.0}, {87, 9.5}, {44, 3.0}});
  d.SelectAll();
  EXPECT_EQ(d.SelectedNotes().size(), 3u);
  const SpectrogramArea all = d.SelectionAreas().areas.at(0);
  EXPECT_EQ(all.key_low, -1.0);
  EXPECT_EQ(all.key_high, 88.0);
  EXPECT_LT(all.start, 0.0) << "the margins too";
  // Removing a note rebuilds the list: no pointer to it survives.
  job->note_data.RemoveNotes({1}, false);
  EXPECT_EQ(SelectedKeys(d), (std::vector<int>{0, 44}));
  for (const Note* note : d.SelectedNotes()) {
    EXPECT_GE(note, job->note_data.Notes().data());
    EXPECT_LT(note, job->note_data.Notes().data() + job->note_data.Notes().size());
  }
}

TEST(SelectionTest, TheTripletToggleAlternatesInOneUndoStepEach) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  // Three onsets over a quarter, a chord on the second one, and a lone note outside.
  auto job = ShowNotes(d, {{40, 1.0}, {41, 1.125}, {45, 1.125}, {42, 1.25}, {60, 3.0}});
  {
    // Open stops up to the next onset; the last third ends on the beat.
    std::vector<Note> notes = job->note_data.NotesCopy();
    for (int i : {0, 1, 2}) notes[i].stop_time = 0.0;
    notes[3].stop_time = 1.5;
    job->note_data.SetNotes({}, notes);
  }
  EXPECT_FALSE(d.SelectionHasTriplets());
  EXPECT_FALSE(d.HasPreparedTripletAction()) << "empty selection";
  DragBox(d, 0.95, 39.5, 1.3, 41.5);
  EXPECT_EQ(d.SelectedNotes().size(), 2u);
  EXPECT_FALSE(d.HasPreparedTripletAction()) << "two notes";
  DragBox(d, 0.95, 39.5, 1.3, 45.5);
  ASSERT_EQ(d.SelectedNotes().size(), 4u);
  EXPECT_TRUE(d.HasPreparedTripletAction());

  ActionQueue& actions = job->actions;
  d.ToggleTriplets();
  const std::vector<Note>& notes = job->note_data.Notes();
  ASSERT_TRUE(notes[0].InTriplet());
  EXPECT_EQ(notes[0].triplet_index, 0);
  EXPECT_EQ(notes[1].triplet_index, 1);
  EXPECT_EQ(notes[2].triplet_index, 1) << "the chord shares its third";
  EXPECT_EQ(notes[3].triplet_index, 2);
  EXPECT_FALSE(notes[4].InTriplet());
  EXPECT_TRUE(d.SelectionHasTriplets());
  EXPECT_FALSE(d.HasPreparedTripletAction());
  // One undo step takes the whole triplet back, redo makes it again.
  actions.Undo();
  EXPECT_FALSE(job->note_data.Notes()[0].InTriplet());
  EXPECT_FALSE(job->note_data.Notes()[3].InTriplet());
  EXPECT_TRUE(d.HasPreparedTripletAction()) << "after undo the toggle offers it again";
  actions.Redo();
  ASSERT_TRUE(job->note_data.Notes()[3].InTriplet());

  // Selecting one note of the triplet and toggling takes all four out, in one step.
  DragBox(d, 1.2, 41.6, 1.45, 43.5);
  ASSERT_EQ(SelectedKeys(d), (std::vector<int>{42}));
  EXPECT_TRUE(d.SelectionHasTriplets());
  d.ToggleTriplets();
  for (const Note& note : job->note_data.Notes()) EXPECT_EQ(note.triplet, nullptr);
  actions.Undo();
  for (int i : {0, 1, 2, 3}) EXPECT_TRUE(job->note_data.Notes()[i].InTriplet()) << i;
  EXPECT_TRUE(d.SelectionHasTriplets());
}

TEST(SelectionTest, TwoTripletsAndAnInvalidOneAreClearedTogether) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = ShowNotes(d, {{40, 1.0}, {41, 1.125}, {42, 1.25}, {50, 2.0}, {51, 2.125}, {52, 2.25},
                           {60, 4.0}});
  std::vector<Note> notes = job->note_data.NotesCopy();
  for (int i : {0, 1, 3, 4}) notes[i].stop_time = 0.0;
  notes[2].stop_time = 1.5;
  notes[5].stop_time = 2.5;
  job->note_data.SetNotes({}, notes);
  NoteData& data = job->note_data;
  ASSERT_NE(data.MakeTripletAction(data.NotesAt({0, 1, 2}), true), nullptr);
  ASSERT_NE(data.MakeTripletAction(data.NotesAt({3, 4, 5}), true), nullptr);
  // A note holding a triplet that is not valid counts as touching one.
  notes = data.NotesCopy();
  notes[6].triplet = std::make_shared<Triplet>(notes[6].start, notes[6].stop);
  notes[6].triplet->valid = false;
  data.SetNoteList(notes);
  DragBox(d, 0.9, 39.5, 4.2, 60.5);
  ASSERT_EQ(d.SelectedNotes().size(), 7u);
  EXPECT_TRUE(d.SelectionHasTriplets());
  d.ToggleTriplets();
  for (const Note& note : data.Notes()) EXPECT_EQ(note.triplet, nullptr);
  // Both triplets come back with one undo.
  job->actions.Undo();
  EXPECT_TRUE(data.Notes()[0].InTriplet());
  EXPECT_TRUE(data.Notes()[5].InTriplet());
}

}  // namespace
