// The keyboard-shortcuts dialog: its rows, the duplicate check on OK, applying the rows to the
// actions and on through the preferences file, and the geometry it keeps between openings.
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "common/TimeScale.h"
#include "dialogs/forms/Forms.h"
#include "dialogs/shortcuts/ShortcutsDialog.h"
#include "model/settings/Preferences.h"
#include "tests/dialogs/notemenu/NoteMenuJob.h"

using notemenu_test::English;

namespace {

// The main window's actions, as far as the dialog cares: texts with accelerators, shortcuts.
struct Actions {
  // Holds the actions on the heap, so the plain pointers in the list stay valid when this vector
  // grows or the whole struct is moved.
  std::vector<std::unique_ptr<QAction>> owned;
  std::vector<QAction*> list;
  Actions(std::initializer_list<std::pair<const char*, const char*>> entries) {
    for (const auto& entry : entries) {
      owned.push_back(std::make_unique<QAction>(QString::fromUtf8(entry.first)));
      // An empty text gives an empty key sequence, which is how an entry without a shortcut is
      // written.
      owned.back()->setShortcut(QKeySequence(QString::fromUtf8(entry.second)));
      list.push_back(owned.back().get());
    }
  }
  QList<QAction*> AsQList() const { return QList<QAction*>(list.begin(), list.end()); }
  // The portable form does not vary with platform or language, so tests can compare it with fixed
  // texts such as Ctrl+O.
  QString Shortcut(int k) const { return list[k]->shortcut().toString(QKeySequence::PortableText); }
};

// The third entry has a doubled ampersand and no shortcut, for the label and empty-row checks.
// Entry k of the list appears in grid row k + 1, below the header.
Actions FourActions() {
  return {{"&Open", "Ctrl+O"}, {"&Save", "Ctrl+S"}, {"Play && stop", ""}, {"&Undo", "Ctrl+Z"}};
}

// Only for rows that hold an action: itemAtPosition() returns null for an empty cell, and the
// result is used unchecked.
QKeySequenceEdit* Editor(ShortcutsDialog& dialog, int row) {
  return qobject_cast<QKeySequenceEdit*>(
      dialog.Grid()->itemAtPosition(row, ShortcutsDialog::kShortcutColumn)->widget());
}

// A cell without a label gives a marker text, so a missing label can be told from one that is
// there but empty. The twin column needs that difference.
QString CellText(ShortcutsDialog& dialog, int row, int column) {
  QLayoutItem* item = dialog.Grid()->itemAtPosition(row, column);
  auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
  return label ? label->text() : QStringLiteral("<none>");
}

// Goes through the real button, so the duplicate check and the closing run as they do for a user.
void PressOk(ShortcutsDialog& dialog) {
  auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// Presses OK and answers every message box it raises, returning their texts (and keeping
// their titles in `titles` when given).
QStringList PressOkAndCollectMessages(ShortcutsDialog& dialog, QStringList* titles = nullptr) {
  // An open message box holds up the mouse click inside its own event loop, so the answer has to
  // come from a timer that was started beforehand. With no box raised, the click returns directly
  // and the list stays empty.
  QStringList messages;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&messages, titles] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(window);
      // The visibility test keeps a box that has been answered but not yet destroyed from being
      // counted a second time.
      if (box && box->isVisible()) {
        messages << box->text();
        if (titles) *titles << box->windowTitle();
        box->done(QMessageBox::Ok);
      }
    }
  });
  closer.start(5);
  PressOk(dialog);
  return messages;
}

// One set of preferences serves all dialogs opened from a fixture, which lets a later opening find
// what an earlier one stored. The scale is fixed at 1.0 so that sizes do not depend on the
// machine.
struct Fixture {
  Preferences preferences;
  Fixture() { preferences.ui_scale_factor = 1.0; }
  std::unique_ptr<ShortcutsDialog> Open(Actions& actions) {
    // The dialog works on the caller's actions and on these preferences through pointers, so both
    // must outlive it. It is shown at once because the tests click in it, type in it and measure
    // it.
    auto dialog = std::make_unique<ShortcutsDialog>(QSize(15, 15), &English(), actions.list, &preferences);
    dialog->show();
    return dialog;
  }
};

// Start of the message on a clash; the key sequence and, in brackets, the names of the actions
// sharing it follow.
const QString kDuplicate = QString::fromStdString(English().DUPLICATE_SHORTCUT_KEYS);

}  // namespace

// Four actions fill rows 1 to 4 under the header, so the zoom rows are 5 and 6 and the grid has
// seven rows. With no actions the zoom rows move up to row 1.
TEST(ShortcutsDialog, OneRowPerActionAboveTheTwoZoomRows) {
  Fixture f;
  Actions actions = FourActions();
  auto dialog = f.Open(actions);
  EXPECT_EQ(dialog->windowTitle(), QString::fromStdString(English().GUI_MENU_KEYBOARD_SHORTCUTS));
  EXPECT_EQ(CellText(*dialog, 0, 0), QString::fromStdString(English().GUI_LABEL_SHORTCUT_DESCRIPTION));
  EXPECT_EQ(CellText(*dialog, 1, 0), QStringLiteral("Open"));
  // Both ampersands are removed, which leaves the two spaces that stood around them.
  EXPECT_EQ(CellText(*dialog, 3, 0), QStringLiteral("Play  stop"));  // every ampersand goes
  EXPECT_EQ(Editor(*dialog, 1)->keySequence(), QKeySequence(QStringLiteral("Ctrl+O")));
  EXPECT_TRUE(Editor(*dialog, 3)->keySequence().isEmpty());
  auto* clear = qobject_cast<QPushButton*>(dialog->Grid()->itemAtPosition(2, ShortcutsDialog::kClearColumn)->widget());
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(clear->iconSize(), QSize(15, 15));
  EXPECT_EQ(clear->toolTip(), QString::fromStdString(English().GUI_LABEL_ClEAR_SHORTCUT));
  const QString scroll = QString::fromStdString(English().GUI_SCROLL);
  EXPECT_EQ(CellText(*dialog, 5, 0), QString::fromStdString(English().GUI_TIP_VERTICAL_ZOOM));
  EXPECT_EQ(CellText(*dialog, 5, 2), QStringLiteral("Ctrl+") + scroll);
  EXPECT_EQ(CellText(*dialog, 6, 2), QStringLiteral("Ctrl+Alt+") + scroll);
  EXPECT_EQ(dialog->Grid()->rowCount(), 7);

  Actions none{};
  auto empty = f.Open(none);
  EXPECT_EQ(CellText(*empty, 1, 0), QString::fromStdString(English().GUI_TIP_VERTICAL_ZOOM));
  // With no action rows there is nothing to clash, so OK accepts at once.
  QStringList messages = PressOkAndCollectMessages(*empty);
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(empty->result(), QDialog::Accepted);
}

TEST(ShortcutsDialog, SpacingFollowsTheInterfaceScale) {
  struct Case {
    double scale;
    int margin, across, down;
  };
  // The margin is 10 times the scale, rounded: 12.5 becomes 13. The expected gaps are whole-number
  // halves of it in turn, so 13 gives 6 across and 6 gives 3 down.
  for (const Case& c : {Case{1.0, 10, 5, 2}, Case{1.25, 13, 6, 3}, Case{2.0, 20, 10, 5}}) {
    Fixture f;
    // Replaces the fixture's 1.0 and has to come before the dialog is built, which is when the
    // spacing is laid out.
    f.preferences.ui_scale_factor = c.scale;
    Actions actions = FourActions();
    auto dialog = f.Open(actions);
    EXPECT_EQ(dialog->layout()->contentsMargins(), QMargins(c.margin, c.margin, c.margin, c.margin)) << c.scale;
    EXPECT_EQ(dialog->layout()->spacing(), c.margin);
    EXPECT_EQ(dialog->Grid()->columnMinimumWidth(ShortcutsDialog::kGapColumn), c.margin);
    EXPECT_EQ(dialog->Grid()->horizontalSpacing(), c.across);
    EXPECT_EQ(dialog->Grid()->verticalSpacing(), c.down);
  }
}

TEST(ShortcutsDialog, OkRefusesTheFirstDuplicateInRowOrderNamingItsActions) {
  Fixture f;
  Actions actions{{"A", "Ctrl+1"}, {"B", "Ctrl+2"}, {"C", "Ctrl+3"}, {"D", "Ctrl+4"}, {"E", ""}};
  auto dialog = f.Open(actions);
  // Keys pressed in the editors: B takes Ctrl+3 and D Ctrl+1, so C clashes first, D later.
  QTest::keyClick(Editor(*dialog, 2), Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(Editor(*dialog, 2)->keySequence(), QKeySequence(QStringLiteral("Ctrl+3")));
  Editor(*dialog, 4)->setKeySequence(QKeySequence(QStringLiteral("Ctrl+1")));
  QStringList titles;
  QStringList messages = PressOkAndCollectMessages(*dialog, &titles);
  ASSERT_EQ(messages.size(), 1);
  // The rows now hold Ctrl+1, Ctrl+3, Ctrl+3 and Ctrl+1. Going down, C is the first row to repeat
  // an earlier one, so its pair is named although A, in the other pair, stands higher.
  EXPECT_EQ(messages[0], kDuplicate + QStringLiteral("Ctrl+3 (B, C)"));
  EXPECT_EQ(titles, QStringList{"Partivox"});  // the program's, as every message box
  EXPECT_TRUE(dialog->isVisible());
  // The check comes before any shortcut is written, so a refused OK leaves all actions as they
  // were.
  EXPECT_EQ(actions.Shortcut(1), QStringLiteral("Ctrl+2"));  // nothing applied

  // Emptying C ends the first clash and brings up the one between A and D, which had been there
  // all along.
  Editor(*dialog, 3)->clear();
  messages = PressOkAndCollectMessages(*dialog);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], kDuplicate + QStringLiteral("Ctrl+1 (A, D)"));

  // Three rows on one sequence still give a single message per press.
  for (int row : {1, 2, 4}) Editor(*dialog, row)->setKeySequence(QKeySequence(QStringLiteral("F5")));
  messages = PressOkAndCollectMessages(*dialog);
  EXPECT_EQ(messages, QStringList({kDuplicate + QStringLiteral("F5 (A, B, D)")}));
  EXPECT_TRUE(dialog->isVisible());
}

// Return's twin, the number pad's Enter, shows beside the row that answers it and leaves it
// as soon as another row takes the key; OK then gives each key to the one action shown.
TEST(ShortcutsDialog, TheTwinOfReturnShowsBesideItsRowUntilAnotherRowTakesIt) {
  Fixture f;
  Actions actions{{"Tap downbeat", "Return"}, {"Measure mode", "2"}, {"Play", "Space"}};
  auto dialog = f.Open(actions);
  const int twin = ShortcutsDialog::kTwinColumn;
  EXPECT_EQ(CellText(*dialog, 1, twin), QStringLiteral("/ Enter"));
  // An empty label, not a missing one: the twin cell exists in rows without a twin too.
  EXPECT_EQ(CellText(*dialog, 2, twin), QString());
  // The number pad's Enter pressed in the measure row, as a keyboard sends it.
  QSignalSpy typed(Editor(*dialog, 2), &QKeySequenceEdit::editingFinished);
  // The event carries the keypad modifier, yet the editor must hold plain Enter; otherwise it
  // would not compare equal to the twin key or to an Enter set from code.
  QTest::keyClick(Editor(*dialog, 2), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(Editor(*dialog, 2)->keySequence(), QKeySequence(Qt::Key_Enter));
  // The editor ends its sequence once no further key follows for a moment.
  ASSERT_TRUE(typed.wait(testtime::Ms(5000)));
  EXPECT_EQ(CellText(*dialog, 1, twin), QString()) << "the tap answers Return alone";
  EXPECT_EQ(CellText(*dialog, 2, twin), QString()) << "Return is the tap's";

  // A third row on Enter clashes with the measure row, whatever the tap's twin was.
  Editor(*dialog, 3)->setKeySequence(QKeySequence(Qt::Key_Enter));
  // The tap row is not named: its twin gives way to a row that holds Enter itself and does not
  // count as a clash.
  EXPECT_EQ(PressOkAndCollectMessages(*dialog), QStringList{kDuplicate + QStringLiteral("Enter (Measure mode, Play)")});
  EXPECT_TRUE(dialog->isVisible());
  Editor(*dialog, 3)->setKeySequence(QKeySequence(Qt::Key_Space));
  EXPECT_TRUE(PressOkAndCollectMessages(*dialog).isEmpty());
  // The full list is compared, not just the first shortcut, because a twin would appear as a
  // second entry on the action.
  EXPECT_EQ(actions.list[0]->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::Key_Return)});
  EXPECT_EQ(actions.list[1]->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::Key_Enter)});

  // Given back, the measure row frees Enter for the tap again.
  auto again = f.Open(actions);
  // The reopened dialog starts with Enter in the measure row, as the last OK left it, so changing
  // that row back is what frees the key.
  Editor(*again, 2)->setKeySequence(QKeySequence(QStringLiteral("2")));
  EXPECT_EQ(CellText(*again, 1, twin), QStringLiteral("/ Enter"));
  EXPECT_TRUE(PressOkAndCollectMessages(*again).isEmpty());
  // Return comes first and its twin second; shortcut() gives the first of the list, so the action
  // still reports Return as its main key.
  EXPECT_EQ(actions.list[0]->shortcuts(), QList<QKeySequence>({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}));
}

// A key typed makes a row's twin appear or go; the fields beside keep their width all the same.
TEST(ShortcutsDialog, TheFieldsKeepTheirWidthWhileATwinAppearsOrGoes) {
  struct Case {
    const char* what;
    // Starting key of the measure row. Where it is Enter, the tap row opens without its twin;
    // where it is 2, the twin is there from the start.
    const char* second_key;
    Qt::Key typed;
    Qt::KeyboardModifiers modifiers;
    QString twin_after;
  };
  const Case cases[] = {
      {"Enter given up: the tap's twin appears", "Enter", Qt::Key_3, Qt::NoModifier, QStringLiteral("/ Enter")},
      {"Enter taken: the tap's twin goes", "2", Qt::Key_Enter, Qt::KeypadModifier, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    Actions actions{{"Tap downbeat", "Return"}, {"Measure mode", c.second_key}, {"Play", "P"}};
    auto dialog = f.Open(actions);
    // Delivers pending layout requests, so the widths recorded next are the settled ones.
    QCoreApplication::sendPostedEvents();
    std::vector<int> widths;
    for (int row = 1; row <= 3; ++row) widths.push_back(Editor(*dialog, row)->width());
    const QString twin_before = CellText(*dialog, 1, ShortcutsDialog::kTwinColumn);
    // Flushes the layout before measuring, since a label that changed its text resizes its
    // neighbours only when the posted request is handled. It runs right after the key press and
    // again once the sequence has ended, as the twin may change at either moment.
    const auto expect_widths_kept = [&](const char* when) {
      QCoreApplication::sendPostedEvents();
      for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(Editor(*dialog, row)->width(), widths[size_t(row - 1)]) << "row " << row << ", " << when;
    };
    // Set up before the key is sent, so the signal ending the sequence is caught whenever it
    // comes.
    QSignalSpy typed(Editor(*dialog, 2), &QKeySequenceEdit::editingFinished);
    QTest::keyClick(Editor(*dialog, 2), c.typed, c.modifiers);
    expect_widths_kept("as the key is typed");
    // The editor ends its sequence once no further key follows for a moment.
    ASSERT_TRUE(typed.wait(testtime::Ms(5000)));
    // Without a change of the twin the width checks would pass while proving nothing, so the case
    // stops here if the text stayed the same.
    ASSERT_NE(CellText(*dialog, 1, ShortcutsDialog::kTwinColumn), twin_before);
    EXPECT_EQ(CellText(*dialog, 1, ShortcutsDialog::kTwinColumn), c.twin_after);
    expect_widths_kept("once the sequence ended");
  }
}

// Only whole, equal sequences clash. Ctrl+K is accepted beside Ctrl+K, Ctrl+L although it begins
// it, an added Shift makes a different key, and the two empty rows do not count as equal.
TEST(ShortcutsDialog, NearMissesAndEmptyRowsAreNoClash) {
  Fixture f;
  Actions actions{{"A", "Ctrl+K"}, {"B", "Ctrl+K, Ctrl+L"}, {"C", "Ctrl+X"}, {"D", "Ctrl+Shift+X"}, {"E", ""}, {"F", ""}};
  auto dialog = f.Open(actions);
  EXPECT_TRUE(PressOkAndCollectMessages(*dialog).isEmpty());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(actions.Shortcut(1), QStringLiteral("Ctrl+K, Ctrl+L"));
  EXPECT_TRUE(actions.Shortcut(4).isEmpty());
}

TEST(ShortcutsDialog, AppliedShortcutsReachTheActionsAndThePreferencesFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Fixture f;
  // Starts from a file that does not exist yet in the temporary folder, so no settings of the
  // machine come in. The assignment replaces all the fixture's preferences, its scale included,
  // and keeps their address, which the dialog is given afterwards.
  f.preferences = Preferences::Load(dir.filePath(QStringLiteral("Preferences.ini")), {});
  Actions actions = FourActions();
  {
    auto dialog = f.Open(actions);
    // Row 2 is the Save action; the button in its last cell empties the editor beside it.
    QTest::mouseClick(qobject_cast<QPushButton*>(dialog->Grid()->itemAtPosition(2, 3)->widget()), Qt::LeftButton);
    EXPECT_TRUE(Editor(*dialog, 2)->keySequence().isEmpty());
    QTest::keyClick(Editor(*dialog, 3), Qt::Key_Space);
    EXPECT_EQ(actions.Shortcut(1), QStringLiteral("Ctrl+S"));  // nothing before OK
    EXPECT_TRUE(PressOkAndCollectMessages(*dialog).isEmpty());
  }
  EXPECT_EQ(actions.Shortcut(0), QStringLiteral("Ctrl+O"));
  EXPECT_TRUE(actions.Shortcut(1).isEmpty());
  EXPECT_EQ(actions.Shortcut(2), QStringLiteral("Space"));
  // The window saves after every run; a later start reads the shortcuts back.
  f.preferences.Save(actions.AsQList());
  // These start with the built-in shortcuts, so Save has Ctrl+S again. It must end up empty after
  // loading, which shows that a cleared shortcut is stored as cleared and does not fall back to
  // the default.
  Actions restarted = FourActions();
  Preferences::Load(f.preferences.settings_path, {}).LoadShortcuts(restarted.AsQList());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(restarted.Shortcut(k), actions.Shortcut(k)) << k;
}

TEST(ShortcutsDialog, CancelChangesNoAction) {
  Fixture f;
  Actions actions = FourActions();
  auto dialog = f.Open(actions);
  Editor(*dialog, 1)->clear();
  Editor(*dialog, 2)->setKeySequence(QKeySequence(QStringLiteral("Ctrl+O")));  // a clash too
  // Sent to the dialog itself, where Escape rejects; an editor in focus takes key presses as input
  // for its sequence.
  QTest::keyClick(dialog.get(), Qt::Key_Escape);
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_EQ(actions.Shortcut(0), QStringLiteral("Ctrl+O"));
  EXPECT_EQ(actions.Shortcut(1), QStringLiteral("Ctrl+S"));
}

TEST(ShortcutsDialog, KeepsItsGeometryBetweenOpeningsWhateverTheResult) {
  Fixture f;
  Actions actions = FourActions();
  // Empty geometry means there is nothing to restore, so the first opening takes its size from the
  // layout's hints.
  ASSERT_TRUE(f.preferences.shortcuts_window_geometry.isEmpty());
  QSize first_size;
  {
    auto dialog = f.Open(actions);
    first_size = dialog->size();
    EXPECT_EQ(first_size, dialog->sizeHint().expandedTo(dialog->minimumSizeHint()));
    dialog->reject();
  }
  EXPECT_FALSE(f.preferences.shortcuts_window_geometry.isEmpty());
  // Larger than the first size both ways, so the dialog's minimum size cannot interfere with the
  // resize.
  const QSize moved_size(first_size.width() + 60, first_size.height() + 80);
  {
    auto dialog = f.Open(actions);
    // The geometry stored by reject() gives back the same size, so restoring does not make the
    // window grow or shrink from one opening to the next.
    EXPECT_EQ(dialog->size(), first_size);
    dialog->resize(moved_size);
    dialog->move(120, 70);
    dialog->close();  // the title bar's close: stored all the same
  }
  {
    auto dialog = f.Open(actions);
    EXPECT_EQ(dialog->size(), moved_size);
    EXPECT_EQ(dialog->pos(), QPoint(120, 70));
    // Another size before OK, so the last check can pass only if accepting stores the geometry
    // too, not just rejecting and closing.
    dialog->resize(moved_size + QSize(10, 10));
    EXPECT_TRUE(PressOkAndCollectMessages(*dialog).isEmpty());
  }
  auto dialog = f.Open(actions);
  EXPECT_EQ(dialog->size(), moved_size + QSize(10, 10));
}
