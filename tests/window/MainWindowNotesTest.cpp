// The note panel and the note commands on a shown, editable job: lock and unlock, note
// groups by shortcut, the panel following the selection, paste and undo ordering, triplets.
#include <QSignalSpy>

#include "EditableJobFixture.h"
#include "model/settings/Preferences.h"

namespace {

int CountOf(const QStringList& log, const QString& text) { return log.filter(text).size(); }

}  // namespace

TEST_F(EditableJobFixture, LockAndUnlockAreOneStepEachOverTheSelectionBox) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowJob(w, {{40, 1.0, 0.9f}, {41, 1.5, 0.9f}, {42, 2.0, 0.9f}, {60, 3.0, 0.9f}});
  const Ui_MainWindow& f = *w.Form();
  ASSERT_TRUE(job->IsEditable());

  // Without a box nothing is recorded.
  f.lock_button->click();
  EXPECT_EQ(CountOf(LogTexts(), "Do/Redo NOTE_SET_LOCK"), 0);

  DragBox(w, 0.9, 39.5, 2.2, 42.5);
  ASSERT_EQ(w.Display()->SelectedNotes().size(), 3u);
  PressShortcut(w, f.action_lock_notes->shortcut());
  EXPECT_EQ(CountOf(LogTexts(), "Do/Redo NOTE_SET_LOCK"), 1);
  std::vector<bool> locked;
  for (const Note& n : job->note_data.Notes()) locked.push_back(n.locked);
  EXPECT_EQ(locked, (std::vector<bool>{true, true, true, false}));

  job->actions.Undo();
  for (const Note& n : job->note_data.Notes()) EXPECT_FALSE(n.locked);
  f.lock_button->click();
  f.unlock_button->click();
  EXPECT_EQ(CountOf(LogTexts(), "Do/Redo NOTE_SET_LOCK"), 3);
  for (const Note& n : job->note_data.Notes()) EXPECT_FALSE(n.locked);

  // A box around no notes still records a step, which changes nothing.
  DragBox(w, 8.0, 10.5, 9.0, 12.5);
  EXPECT_EQ(f.note_count_label->text(), "x0");
  PressShortcut(w, f.action_lock_notes->shortcut());
  EXPECT_EQ(CountOf(LogTexts(), "Do/Redo NOTE_SET_LOCK"), 4);
  for (const Note& n : job->note_data.Notes()) EXPECT_FALSE(n.locked);
}

// Deleted by its shortcut, the selection goes with its notes: no box icon, and the count is
// the song's notes again instead of "x0".
TEST_F(EditableJobFixture, DeletingTheSelectedNotesClearsTheBoxAndItsCount) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowJob(w, {{40, 1.0, 0.9f}, {41, 1.5, 0.9f}, {60, 3.0, 0.9f}});
  const Ui_MainWindow& f = *w.Form();
  DragBox(w, 0.9, 39.5, 2.2, 42.5);
  ASSERT_EQ(f.note_count_label->text(), "x2");
  ASSERT_TRUE(f.selection_image_label->isVisibleTo(&w));
  PressShortcut(w, f.action_delete_selected_notes->shortcut());
  EXPECT_EQ(job->note_data.Notes().size(), 1u);
  EXPECT_FALSE(w.Display()->HasSelectionBox());
  EXPECT_FALSE(f.selection_image_label->isVisibleTo(&w));
  EXPECT_EQ(f.note_count_label->text(), "x1");
}

TEST_F(EditableJobFixture, NoteIndicesIgnorePointersOutsideTheNoteList) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowJob(w, {{40, 1.0, 0.9f}, {41, 1.5, 0.9f}});
  // A selection left over from another list must not reach past the notes.
  Note stray(40, 1.0, 1.5);
  std::vector<Note*> stale{&stray, const_cast<Note*>(&job->note_data.Notes()[1])};
  EXPECT_EQ(job->note_data.IndicesOf(stale), (std::set<size_t>{1}));
  auto action = job->MakeAction(NOTE_SET_LOCK);
  action->locks.emplace_back(true, std::set<size_t>{1, 7});
  EXPECT_THROW(job->actions.DoAction(action), std::out_of_range);
  for (const Note& n : job->note_data.Notes()) EXPECT_FALSE(n.locked);
}

TEST_F(EditableJobFixture, NoteGroupShortcutsMoveTheSelectionToAGroup) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowJob(w, {{40, 1.0, 0.9f}, {41, 1.5, 0.9f}, {42, 2.0, 0.9f}, {60, 3.0, 0.9f}});
  const Ui_MainWindow& f = *w.Form();
  DragBox(w, 0.9, 39.5, 2.2, 42.5);
  EXPECT_EQ(f.midi_voice_combobox->currentIndex(), 1);

  PressShortcut(w, QKeySequence(QStringLiteral("Ctrl+3")));
  EXPECT_EQ(CountOf(LogTexts(), "Do/Redo NOTE_SET_GROUP"), 1);
  std::vector<int> groups;
  for (const Note& n : job->note_data.Notes()) groups.push_back(n.group);
  EXPECT_EQ(groups, (std::vector<int>{4, 4, 4, 1}));
  EXPECT_EQ(job->note_data.CurrentGroup(), 4);
  EXPECT_EQ(f.midi_voice_combobox->currentText(), "3");

  // The group already shown: nothing more.
  PressShortcut(w, QKeySequence(QStringLiteral("Ctrl+3")));
  f.midi_voice_combobox->setCurrentIndex(0);
  EXPECT_EQ(CountOf(LogTexts(), "Do/Redo NOTE_SET_GROUP"), 1);

  // Undo gives the notes their group back; the current group stays.
  f.action_undo->trigger();
  groups.clear();
  for (const Note& n : job->note_data.Notes()) groups.push_back(n.group);
  EXPECT_EQ(groups, (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(job->note_data.CurrentGroup(), 4);
  EXPECT_EQ(f.midi_voice_combobox->currentIndex(), 1);

  // Two groups in the selection show the blank entry; no box shows the current group.
  PressShortcut(w, QKeySequence(QStringLiteral("Ctrl+2")));
  DragBox(w, 0.9, 39.5, 3.2, 60.5);
  EXPECT_EQ(f.midi_voice_combobox->currentIndex(), 0);
  EXPECT_EQ(f.note_count_label->text(), "x4");
  EXPECT_TRUE(f.selection_image_label->isVisibleTo(&w));
  DragBox(w, 8.0, 10.5, 9.0, 12.5);
  EXPECT_EQ(f.midi_voice_combobox->currentIndex(), 3);
  EXPECT_EQ(CountOf(LogTexts(), "Do/Redo NOTE_SET_GROUP"), 2);
}

TEST_F(EditableJobFixture, WithoutAFileTheNoteCommandsDoNothing) {
  MainWindow& w = MakeTextedWindow();
  const Ui_MainWindow& f = *w.Form();
  f.action_undo->trigger();
  f.action_redo->trigger();
  f.midi_voice_combobox->setCurrentIndex(3);
  f.lock_button->click();
  f.action_paste->trigger();
  const QStringList log = LogTexts();
  EXPECT_EQ(CountOf(log, "Paste notes"), 1);
  EXPECT_EQ(CountOf(log, "Do/Redo"), 0);
  EXPECT_EQ(CountOf(log, "Undo"), 0);
}

TEST_F(EditableJobFixture, ATimelineRangeBecomesThePlaybackRegionAndSelectAllDoesNot) {
  MainWindow& w = MakeTextedWindow();
  ShowJob(w, {{0, 1.0, 0.9f}, {87, 1.5, 0.9f}, {44, 3.0, 0.9f}});
  const Ui_MainWindow& f = *w.Form();
  ASSERT_EQ(f.playback_region_combobox->currentIndex(), 0);
  f.action_select_all->trigger();
  EXPECT_EQ(f.playback_region_combobox->currentIndex(), 0);
  EXPECT_EQ(f.note_count_label->text(), "x3");
  DragTimeline(w, 0.9, 2.0);
  EXPECT_EQ(f.playback_region_combobox->currentIndex(), 2);
  EXPECT_EQ(manager_->preferences_.playback_type, 2);
  EXPECT_EQ(f.note_count_label->text(), "x2");
  // Clearing the selection leaves the region alone.
  f.playback_region_combobox->setCurrentIndex(1);
  w.Display()->plots_manager_.ClearSelection();
  EXPECT_EQ(f.playback_region_combobox->currentIndex(), 1);
}

TEST_F(EditableJobFixture, EveryPasteIsItsOwnStepAndUndoTakesBackThePendingOne) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowJob(w, {{40, 1.0, 0.9f}, {41, 1.5, 0.9f}});
  const Ui_MainWindow& f = *w.Form();
  DragBox(w, 0.9, 39.5, 1.7, 41.5);
  f.action_copy->trigger();
  f.action_paste->trigger();
  ASSERT_TRUE(w.Display()->IsPastePending());
  EXPECT_EQ(job->note_data.Notes().size(), 4u);
  // The second paste records the first.
  f.action_paste->trigger();
  EXPECT_EQ(job->note_data.Notes().size(), 6u);
  EXPECT_EQ(CountOf(LogTexts(), "Paste notes"), 2);

  // Undo records the pending paste, then takes it back.
  f.action_undo->trigger();
  EXPECT_FALSE(w.Display()->IsPastePending());
  EXPECT_EQ(job->note_data.Notes().size(), 4u);
  f.action_undo->trigger();
  EXPECT_EQ(job->note_data.Notes().size(), 2u);
  f.action_redo->trigger();
  f.action_redo->trigger();
  EXPECT_EQ(job->note_data.Notes().size(), 6u);
}

TEST_F(EditableJobFixture, TheTripletKeyMakesAndClearsATriplet) {
  MainWindow& w = MakeTextedWindow();
  // Three onsets over a quarter at the 16th grid, and a lone note outside.
  auto job = ShowJob(w, {{40, 1.0, 0.9f}, {41, 1.125, 0.9f}, {42, 1.25, 0.9f}, {60, 3.0, 0.9f}});
  {
    std::vector<Note> notes = job->note_data.NotesCopy();
    notes[0].stop_time = notes[1].stop_time = 0.0;
    notes[2].stop_time = 1.5;
    job->note_data.SetNotes({}, notes);
  }
  const Ui_MainWindow& f = *w.Form();
  DragBox(w, 2.9, 59.5, 3.2, 60.5);
  EXPECT_FALSE(f.toggle_triplets_button->isEnabled());
  // "T" where no triplet can be made does nothing.
  PressShortcut(w, f.action_toggle_triplets->shortcut());
  EXPECT_EQ(CountOf(LogTexts(), "Do/Redo SET_TRIPLETS"), 0);

  DragBox(w, 0.95, 39.5, 1.3, 42.5);
  ASSERT_EQ(w.Display()->SelectedNotes().size(), 3u);
  EXPECT_TRUE(f.toggle_triplets_button->isEnabled());
  PressShortcut(w, f.action_toggle_triplets->shortcut());
  EXPECT_TRUE(job->note_data.Notes()[0].InTriplet());
  EXPECT_TRUE(f.toggle_triplets_button->isEnabled());
  // Clearing from one note of the triplet takes the whole triplet.
  DragBox(w, 0.95, 39.5, 1.05, 40.5);
  f.toggle_triplets_button->click();
  for (const Note& n : job->note_data.Notes()) EXPECT_FALSE(n.InTriplet());
  EXPECT_EQ(CountOf(LogTexts(), "Do/Redo SET_TRIPLETS"), 2);
}
