// The note menu over a real job: what it shows when it opens, and each control as one
// undoable edit through the job's queue, driven by clicks and keys.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "dialogs/forms/Forms.h"
#include "dialogs/notemenu/NoteMenu.h"
#include "dialogs/notemenu/NoteMenuKeeper.h"
#include "tests/dialogs/notemenu/NoteMenuJob.h"

using notemenu_test::English;
using notemenu_test::MakeJobWithNotes;
using notemenu_test::QueueWatch;

namespace {

// The reference points into the job's list, which edits and undo can reorder or replace, so the
// tests call this again for each check and do not hold on to the result. An index past the end
// throws instead of reading a wrong note.
const Note& NoteOf(TranscriptionJob& job, size_t index) { return job.note_data.Notes().at(index); }

// Builds a menu that the test owns directly, with no keeper to close it when it asks to be
// deleted. The name shown is G4 whichever note is picked, so tests that check the header build
// their menu themselves.
std::unique_ptr<NoteMenu> MenuOn(const std::shared_ptr<TranscriptionJob>& job, size_t index,
                                 double scale = 1.0) {
  return std::make_unique<NoteMenu>(&job->note_data.Notes().at(index), &English(), QStringLiteral("G4"),
                                    job, scale);
}

void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

}  // namespace

// Combo box item n stands for group n + 1: group 1 selects item 0 and group 15 item 14, while
// groups 0 and 16 have no item and select nothing (-1). The other columns cover values outside the
// shown range: a probability of 2.0 reads 1.00, volume 130 shows as 127 and -3 as 0.
TEST(NoteMenu, ShowsTheNoteAndRecordsNothingWhenItOpens) {
  struct Case {
    double start_time;
    float probability;
    int group;
    int volume;
    const char* header;
    const char* score;
    int current_item;
    int shown_volume;
  };
  for (const Case& c : {Case{12.5, 2.0f, 1, 64, "C4  12.5s", "1.00", 0, 64},
                        Case{0.0, 0.756f, 15, 0, "C4  0s", "0.76", 14, 0},
                        Case{83.123456, 0.0f, 16, 130, "C4  83.1235s", "0.00", -1, 127},
                        Case{1.0, 1.0f, 0, -3, "C4  1s", "1.00", -1, 0}}) {
    auto job = notemenu_test::MakeSongJob();
    // The note is built from a bare time and not placed on the beat grid, so the header is checked
    // against exactly the times in the table, including those past the song's last beat at 8 s.
    Note note(39, c.start_time);
    note.probability = c.probability;
    note.group = c.group;
    note.volume = c.volume;
    job->note_data.SetNotes({}, {note});
    // The unsaved flag is cleared and the queue watched just before the menu is built, so the
    // checks at the end see the effect of opening alone.
    job->SetHasUnsavedChanges(false, false);
    QueueWatch queue(*job);
    NoteMenu menu(&job->note_data.Notes()[0], &English(), QStringLiteral("C4"), job, 1.0);
    Ui_NoteMenu& form = *menu.Form();
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(form.note_info_label->text().toStdString(), c.header);
    EXPECT_EQ(form.note_score_label->text().toStdString(), c.score);
    EXPECT_EQ(form.note_group_combobox->count(), 15);
    EXPECT_EQ(form.note_group_combobox->itemText(14), QStringLiteral("14"));
    EXPECT_EQ(form.note_group_combobox->currentIndex(), c.current_item) << c.header;
    EXPECT_EQ(form.midi_velocity_spinbox->value(), c.shown_volume);
    EXPECT_EQ(NoteOf(*job, 0).volume, c.volume);  // shown within range, kept as it was
    EXPECT_EQ(NoteOf(*job, 0).group, c.group);
    // Filling the combo box and the spin box on opening must not count as edits. Otherwise, merely
    // looking at a note with volume 130 would rewrite it to 127 and add an undo step.
    EXPECT_EQ(queue.UndoSteps(), 0);
    EXPECT_FALSE(job->has_unsaved_changes);
  }
}

TEST(NoteMenu, WindowTextsIconsAndFrame) {
  auto job = MakeJobWithNotes();
  // Icons are 20 pixels times the scale, rounded to the nearest whole pixel: 1.125 gives 22.5 and
  // so 23.
  for (const auto& scale : {std::make_pair(1.0, 20), {1.5, 30}, {0.5, 10}, {1.125, 23}}) {
    auto menu = MenuOn(job, 0, scale.first);
    const Ui_NoteMenu& form = *menu->Form();
    for (QPushButton* button : {form.lock_button, form.unlock_button, form.delete_button}) {
      EXPECT_EQ(button->iconSize(), QSize(scale.second, scale.second)) << scale.first;
      EXPECT_TRUE(button->text().isEmpty());
    }
  }
  auto menu = MenuOn(job, 0);
  const Ui_NoteMenu& form = *menu->Form();
  EXPECT_EQ(menu->windowTitle(), QString::fromStdString(English().NOTE_OPTIONS));
  EXPECT_FALSE(menu->windowTitle().isEmpty());
  EXPECT_EQ(form.lock_button->toolTip(), QString::fromStdString(English().GUI_LOCK_NOTES));
  EXPECT_EQ(form.delete_button->toolTip(), QString::fromStdString(English().DELETE_NOTE));
  EXPECT_EQ(form.note_group_label->text(), QString::fromStdString(English().GUI_PANEL_MIDI_TRACK));
  EXPECT_EQ(form.midi_velocity_label->text(), QStringLiteral("MIDI Velocity"));
  const Qt::WindowFlags flags = menu->windowFlags();
  EXPECT_TRUE(menu->isWindow());
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  // Equal minimum and maximum sizes mean that the window cannot be resized.
  EXPECT_EQ(menu->minimumSize(), menu->maximumSize());
  // The title-bar close only hides the menu; its owner deletes it.
  EXPECT_FALSE(menu->testAttribute(Qt::WA_DeleteOnClose));
}

TEST(NoteMenu, LockAndUnlockAreUndoableStepsThatKeepTheMenuOpen) {
  auto job = MakeJobWithNotes();
  // An unlocked note whose start drifted off its grid point: locking pins the shown times.
  {
    // The note is changed directly in the data, not through the queue, so this adds no undo step.
    // The lock is released at the end of the block, before the menu works on the same notes.
    auto lock = job->note_data.Lock();
    job->note_data.NotesAt({1}).front()->start_time = 1.01;
  }
  QueueWatch queue(*job);
  QSignalSpy logged(&job->actions, &ActionQueue::LogStep);
  auto menu = MenuOn(job, 1);
  Click(menu->Form()->lock_button);
  EXPECT_TRUE(NoteOf(*job, 1).locked);
  // Locking takes the start from the note's grid position, 1.0, and drops the drifted 1.01.
  EXPECT_DOUBLE_EQ(NoteOf(*job, 1).start_time, 1.0);
  EXPECT_DOUBLE_EQ(NoteOf(*job, 1).stop_time, 1.25);
  EXPECT_FALSE(NoteOf(*job, 0).locked);
  EXPECT_TRUE(job->has_unsaved_changes);
  EXPECT_TRUE(queue.CanUndo());
  EXPECT_FALSE(queue.CanRedo());
  ASSERT_EQ(logged.count(), 1);
  EXPECT_EQ(logged[0][0].toString(), QStringLiteral("Do/Redo NOTE_SET_LOCK"));
  EXPECT_TRUE(menu->isVisible());

  Click(menu->Form()->lock_button);  // already locked: still a step of its own
  Click(menu->Form()->unlock_button);
  EXPECT_FALSE(NoteOf(*job, 1).locked);
  EXPECT_DOUBLE_EQ(NoteOf(*job, 1).start_time, 1.0);  // unlocking keeps the times
  // Two locks and one unlock make three steps. UndoSteps undoes them all and redoes them, so the
  // note is back in its present state afterwards.
  EXPECT_EQ(queue.UndoSteps(), 3);

  // The first undo reverts the unlock and leaves the note locked; the next two take back both
  // locks. The start returns to 1.01, so a lock step restores the times it replaced as well as the
  // flag.
  job->actions.Undo();
  EXPECT_TRUE(NoteOf(*job, 1).locked);
  job->actions.Undo();
  job->actions.Undo();
  EXPECT_FALSE(NoteOf(*job, 1).locked);
  EXPECT_DOUBLE_EQ(NoteOf(*job, 1).start_time, 1.01);
  // A press after an undo drops what could be redone.
  Click(menu->Form()->unlock_button);
  EXPECT_FALSE(queue.CanRedo());
  EXPECT_EQ(queue.UndoSteps(), 1);
}

TEST(NoteMenu, ChoosingATrackSetsTheGroupAsOneStep) {
  auto job = MakeJobWithNotes();
  QueueWatch queue(*job);
  auto menu = MenuOn(job, 2);
  QComboBox* tracks = menu->Form()->note_group_combobox;
  tracks->setFocus();
  QTest::keyClick(tracks, Qt::Key_Down);  // item "1": group 2
  EXPECT_EQ(NoteOf(*job, 2).group, 2);
  // Choosing a track also makes it the job's current group, besides changing the note.
  EXPECT_EQ(job->note_data.CurrentGroup(), 2);
  EXPECT_TRUE(job->has_unsaved_changes);
  EXPECT_EQ(queue.UndoSteps(), 1);
  QTest::keyClick(tracks, Qt::Key_End);  // item "14": group 15
  EXPECT_EQ(NoteOf(*job, 2).group, 15);
  tracks->setCurrentIndex(14);  // the current item again: no change, no step
  EXPECT_EQ(queue.UndoSteps(), 2);
  job->actions.Undo();
  // Undo brings the note back to group 2 while the job's current group stays at 15, so the two may
  // differ after an undo.
  EXPECT_EQ(NoteOf(*job, 2).group, 2);
  EXPECT_EQ(job->note_data.CurrentGroup(), 15);  // not part of the snapshot
  EXPECT_EQ(NoteOf(*job, 0).group, 1);
}

TEST(NoteMenu, AVelocityRunIsOneStepAndUndoRefreshesTheField) {
  auto job = MakeJobWithNotes();
  NoteMenuKeeper keeper;
  QueueWatch queue(*job);
  NoteMenu* menu = keeper.Open(&job->note_data.Notes()[0], &English(), QStringLiteral("C4"), job, 1.0, {});
  QSpinBox* velocity = menu->Form()->midi_velocity_spinbox;
  // Five key presses take the volume from 64 to 69 one by one, but merge into a single step, so
  // one undo goes straight back to 64.
  for (int i = 0; i < 5; ++i) QTest::keyClick(velocity, Qt::Key_Up);
  EXPECT_EQ(NoteOf(*job, 0).volume, 69);
  EXPECT_TRUE(job->has_unsaved_changes);
  EXPECT_EQ(queue.UndoSteps(), 1);
  job->actions.Undo();
  EXPECT_EQ(NoteOf(*job, 0).volume, 64);
  // Undo writes the old volume into the open menu's field. That write must not be taken for a
  // user's change, or it would record a new step and discard the redo that follows.
  EXPECT_EQ(velocity->value(), 64);
  EXPECT_FALSE(queue.CanUndo());  // the refresh recorded nothing
  job->actions.Redo();
  EXPECT_EQ(NoteOf(*job, 0).volume, 69);
  EXPECT_EQ(velocity->value(), 69);
  // Undo and redo leave the run open: a further change extends it.
  QTest::keyClick(velocity, Qt::Key_Up);
  // The volume is now 70, still within the first step: the undo below goes from 70 to 64, not to
  // 69.
  EXPECT_EQ(queue.UndoSteps(), 1);
  job->actions.Undo();
  EXPECT_EQ(NoteOf(*job, 0).volume, 64);
  // After an undo, a change starts a new step and the undone one is gone.
  QTest::keyClick(velocity, Qt::Key_Down);
  EXPECT_EQ(NoteOf(*job, 0).volume, 63);
  EXPECT_FALSE(queue.CanRedo());
  EXPECT_EQ(queue.UndoSteps(), 1);
}

TEST(NoteMenu, TypedDigitsAndOtherStepsBetweenVelocityChanges) {
  auto job = MakeJobWithNotes();
  QueueWatch queue(*job);
  auto menu = MenuOn(job, 0);
  QSpinBox* velocity = menu->Form()->midi_velocity_spinbox;
  velocity->setFocus();
  velocity->selectAll();
  // The field passes through 1 and 10 on the way to 100, yet the typing ends up as one step.
  QTest::keyClicks(velocity, QStringLiteral("100"));
  EXPECT_EQ(NoteOf(*job, 0).volume, 100);
  EXPECT_EQ(queue.UndoSteps(), 1);
  // A lock in between ends the run: change, lock, change are three steps.
  QTest::keyClick(velocity, Qt::Key_Up);
  Click(menu->Form()->lock_button);
  QTest::keyClick(velocity, Qt::Key_Up);
  EXPECT_EQ(NoteOf(*job, 0).volume, 102);
  // The steps are 64 to 101 (the typing and the first Up key), the lock, and 101 to 102. The undos
  // below take them back in reverse order.
  EXPECT_EQ(queue.UndoSteps(), 3);
  job->actions.Undo();
  EXPECT_EQ(NoteOf(*job, 0).volume, 101);
  EXPECT_TRUE(NoteOf(*job, 0).locked);
  job->actions.Undo();
  job->actions.Undo();
  EXPECT_EQ(NoteOf(*job, 0).volume, 64);
  // A new menu on the same note starts a new step.
  job->actions.Redo();
  // The new menu is built before the assignment destroys the old one, so for a moment two menus
  // exist on the same note.
  menu = MenuOn(job, 0);
  QTest::keyClick(menu->Form()->midi_velocity_spinbox, Qt::Key_Up);
  // The redone run to 101 is one step and the new menu's change to 102 the other; the lock that
  // could still be redone is gone.
  EXPECT_EQ(queue.UndoSteps(), 2);
}

TEST(NoteMenu, DeleteRemovesTheNoteAsOneStepAndClosesTheMenu) {
  auto job = MakeJobWithNotes();
  NoteMenuKeeper keeper;
  QueueWatch queue(*job);
  QSignalSpy logged(&job->actions, &ActionQueue::LogStep);
  // A QPointer turns null when the menu is destroyed, which lets the test tell a hidden menu from
  // a deleted one.
  QPointer<NoteMenu> menu =
      keeper.Open(&job->note_data.Notes()[1], &English(), QStringLiteral("E4"), job, 1.0, {});
  QSignalSpy asked(menu.data(), &NoteMenu::DeleteMe);
  Click(menu->Form()->delete_button);
  ASSERT_EQ(job->note_data.Notes().size(), 2u);
  // The list closes up after the deletion: index 1 held key 43 and now holds key 46.
  EXPECT_EQ(NoteOf(*job, 1).key, 46);
  EXPECT_TRUE(job->has_unsaved_changes);
  EXPECT_TRUE(queue.CanUndo());
  EXPECT_FALSE(queue.CanRedo());
  ASSERT_EQ(logged.count(), 1);
  EXPECT_EQ(logged[0][0].toString(), QStringLiteral("Do/Redo CHANGE_NOTES"));
  EXPECT_EQ(asked.count(), 1);
  EXPECT_EQ(keeper.OpenMenu(), nullptr);
  ASSERT_TRUE(menu);
  EXPECT_FALSE(menu->isVisible());
  // The menu is destroyed by a deferred event, so it survives the click handler of its own button.
  // No event loop runs here, so the test delivers that event by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(menu);  // deleted once back in the event loop
  // The step does not depend on the menu: undo and redo work after it has been destroyed.
  job->actions.Undo();
  ASSERT_EQ(job->note_data.Notes().size(), 3u);
  EXPECT_EQ(NoteOf(*job, 1).key, 43);
  job->actions.Redo();
  EXPECT_EQ(job->note_data.Notes().size(), 2u);
}

TEST(NoteMenu, DeletingALockedNoteKeepsItButStillMakesAStep) {
  auto job = MakeJobWithNotes();
  // Locked directly in the data, which adds no step, so the one step counted below is the delete.
  job->note_data.SetLocked({0}, true);
  job->SetHasUnsavedChanges(false, false);
  NoteMenuKeeper keeper;
  QueueWatch queue(*job);
  keeper.Open(&job->note_data.Notes()[0], &English(), QStringLiteral("C4"), job, 1.0, {});
  Click(keeper.OpenMenu()->Form()->delete_button);
  // The locked note survives and the list keeps its three notes, yet the job is marked unsaved, a
  // step is recorded and the menu closes as after a real deletion.
  EXPECT_EQ(job->note_data.Notes().size(), 3u);
  EXPECT_TRUE(job->has_unsaved_changes);
  EXPECT_EQ(queue.UndoSteps(), 1);
  EXPECT_EQ(keeper.OpenMenu(), nullptr);
}

TEST(NoteMenu, DeletedNoteGivesBackItsCandidate) {
  auto job = notemenu_test::MakeSongJob();
  NoteData& data = job->note_data;
  // The first list holds candidates, the second notes. Adding a note with the same key and start
  // as the candidate uses that candidate up, which the assertion below confirms before the menu is
  // opened.
  data.SetNotes({notemenu_test::Placed(*job, 40, 1.0, 0.0, 0.3f)}, {});
  data.AddNotes({notemenu_test::Placed(*job, 40, 1.0, 1.25, 0.9f)}, false);
  ASSERT_TRUE(data.Candidates().empty());
  auto menu = MenuOn(job, 0);
  Click(menu->Form()->delete_button);
  EXPECT_TRUE(data.Notes().empty());
  EXPECT_EQ(data.Candidates().size(), 1u);
  // Undo restores both sides together: the note returns and its candidate disappears again.
  // Reverting only one would leave the same sound listed twice or not at all.
  job->actions.Undo();
  EXPECT_TRUE(data.Candidates().empty());
  EXPECT_EQ(data.Notes().size(), 1u);
}

// Three notes share key 40, with probabilities 0.9, 0.52 and 0.95. Deleting the first lowers the
// key's entry in key_thresholds and takes the 0.52 note at 2.0 s with it, while the 0.95 note at
// 3.0 s stays.
TEST(NoteMenu, DeleteWithDynamicThresholdTakesWeakLaterNotesOfTheKey) {
  auto job = notemenu_test::MakeSongJob();
  job->dynamic_note_threshold = true;
  NoteData& data = job->note_data;
  data.SetNotes({}, {notemenu_test::Placed(*job, 40, 0.5, 0.75, 0.9f), notemenu_test::Placed(*job, 40, 2.0, 2.25, 0.52f),
                     notemenu_test::Placed(*job, 40, 3.0, 3.25, 0.95f)});
  const double bias_before = job->key_thresholds.Get(40);
  auto menu = MenuOn(job, 0);
  Click(menu->Form()->delete_button);
  EXPECT_LT(job->key_thresholds.Get(40), bias_before);
  ASSERT_EQ(data.Notes().size(), 1u);
  EXPECT_DOUBLE_EQ(data.Notes()[0].start_time, 3.0);
  // One undo has to bring back both notes and the key's threshold, so the two belong to the same
  // step.
  job->actions.Undo();
  EXPECT_EQ(data.Notes().size(), 3u);
  EXPECT_DOUBLE_EQ(job->key_thresholds.Get(40), bias_before);
}
