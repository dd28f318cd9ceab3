// The menu's note is found again by identity: edits made elsewhere while the menu is open
// (paste, undo, delete) never make it edit another note, and when its note is gone it edits
// nothing and asks to be closed. Also the keeper that the editor uses.
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "dialogs/forms/Forms.h"
#include "dialogs/notemenu/NoteMenuKeeper.h"
#include "tests/dialogs/notemenu/NoteMenuJob.h"

using notemenu_test::English;
using notemenu_test::MakeJobWithNotes;
using notemenu_test::Placed;
using notemenu_test::QueueWatch;

namespace {

void Paste(TranscriptionJob& job, const std::vector<Note>& notes) {
  auto action = job.MakeAction(CHANGE_NOTES);
  action->add_notes = notes;
  job.actions.DoAction(action);
}

void RemoveKey(TranscriptionJob& job, int key) {
  auto action = job.MakeAction(CHANGE_NOTES);
  const std::vector<Note>& notes = job.note_data.Notes();
  for (size_t i = 0; i < notes.size(); ++i)
    if (notes[i].key == key) action->remove_note_idxs.insert(i);
  job.actions.DoAction(action);
}

const Note* FindKey(TranscriptionJob& job, int key) {
  for (const Note& note : job.note_data.Notes())
    if (note.key == key) return &note;
  return nullptr;
}

}  // namespace

TEST(NoteMenuIdentity, EditsItsOwnNoteAfterPasteAndUndoMovedTheList) {
  auto job = MakeJobWithNotes();
  NoteMenuKeeper keeper;
  NoteMenu* menu = keeper.Open(&job->note_data.Notes()[2], &English(), QStringLiteral("G4"), job, 1.0, {});
  // Pasted notes, one of them earlier than the menu's, reallocate and reorder the list.
  Paste(*job, {Placed(*job, 20, 0.25, 0.5), Placed(*job, 60, 2.0, 2.5), Placed(*job, 61, 2.5, 3.0)});
  ASSERT_EQ(keeper.OpenMenu(), menu);
  QTest::mouseClick(menu->Form()->lock_button, Qt::LeftButton);
  for (const Note& note : job->note_data.Notes()) EXPECT_EQ(note.locked, note.key == 46) << note.key;

  job->actions.Undo();  // the lock
  job->actions.Undo();  // the paste: the list is a restored snapshot now
  ASSERT_EQ(keeper.OpenMenu(), menu);
  QTest::keyClick(menu->Form()->midi_velocity_spinbox, Qt::Key_Up);
  for (const Note& note : job->note_data.Notes()) EXPECT_EQ(note.volume, note.key == 46 ? 65 : 64) << note.key;
  QTest::mouseClick(menu->Form()->delete_button, Qt::LeftButton);
  EXPECT_EQ(FindKey(*job, 46), nullptr);
  EXPECT_NE(FindKey(*job, 43), nullptr);
  EXPECT_NE(FindKey(*job, 39), nullptr);
}

TEST(NoteMenuIdentity, ClosesWithoutEditingWhenItsNoteIsGone) {
  auto job = MakeJobWithNotes();
  NoteMenuKeeper keeper;
  QueueWatch queue(*job);
  // The menu's note is removed by the window's own delete.
  QPointer<NoteMenu> menu =
      keeper.Open(&job->note_data.Notes()[1], &English(), QStringLiteral("E4"), job, 1.0, {});
  RemoveKey(*job, 43);
  EXPECT_EQ(keeper.OpenMenu(), nullptr);
  ASSERT_TRUE(menu);
  EXPECT_FALSE(menu->isVisible());
  // A control reached before the deletion runs records nothing and touches no other note.
  menu->SetLocked(true);
  menu->SetVelocity(100);
  menu->DeleteNote();
  EXPECT_EQ(queue.UndoSteps(), 1);
  for (const Note& note : job->note_data.Notes()) {
    EXPECT_FALSE(note.locked);
    EXPECT_EQ(note.volume, 64);
  }
  EXPECT_EQ(job->note_data.Notes().size(), 2u);

  // A note that an undo takes away: the menu on a pasted note closes with the undo.
  Paste(*job, {Placed(*job, 70, 3.0, 3.5)});
  keeper.Open(FindKey(*job, 70), &English(), QStringLiteral("G6"), job, 1.0, {});
  ASSERT_NE(keeper.OpenMenu(), nullptr);
  job->actions.Undo();
  EXPECT_EQ(keeper.OpenMenu(), nullptr);
}

TEST(NoteMenuKeeper, KeepsOneMenuAtThePointerAndClosesItOnRequest) {
  auto job = MakeJobWithNotes();
  NoteMenuKeeper keeper;
  QPointer<NoteMenu> first =
      keeper.Open(&job->note_data.Notes()[0], &English(), QStringLiteral("C4"), job, 1.0, QPoint(140, 90));
  EXPECT_EQ(first->pos(), QPoint(140, 90));
  QPointer<NoteMenu> second =
      keeper.Open(&job->note_data.Notes()[1], &English(), QStringLiteral("E4"), job, 1.0, QPoint(10, 20));
  EXPECT_EQ(keeper.OpenMenu(), second.data());
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);
  // A closed menu no longer follows the job's velocity changes.
  keeper.Close();
  keeper.Close();  // nothing open: nothing happens
  EXPECT_EQ(keeper.OpenMenu(), nullptr);
  job->note_data.SetVolume(1, 90);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(second);
}
