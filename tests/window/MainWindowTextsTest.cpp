// The window's texts from the language table, the Language menu and switching languages,
// with the lists that keep their selection across a switch.
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include "WindowFixture.h"
#include "window/forms/MainForm.h"

namespace {

// The tests load a language through SetLanguage or by triggering a Language menu entry, then check
// that the form's widgets, the menu's check marks and the stored preferences agree. LanguageEntry
// finds an entry by its text, which carries a leading "&", and returns nullptr when none matches.
// The pointer is not owned by the caller and should be looked up afresh after a switch, because
// picking a language replaces the entries.
QAction* LanguageEntry(const MainWindow& w, const QString& name) {
  for (const auto& action : w.LanguageActions()) {
    if (action->text() == "&" + name) return action.get();
  }
  return nullptr;
}

}  // namespace

TEST_F(WindowFixture, EnglishTextsAndTheLanguageMenu) {
  MainWindow& w = MakeWindow();
  w.SetLanguage("English");
  const Ui_MainWindow& f = *w.Form();
  EXPECT_EQ(f.menuFile->title(), "&File");
  EXPECT_EQ(f.action_open->text(), "&Open...");
  EXPECT_EQ(f.action_open->toolTip(), "Open...");
  EXPECT_EQ(f.action_note_group_3->text(), "&MIDI track 3");
  // The tooltip is the same text without the "&" that marks the mnemonic.
  EXPECT_EQ(f.action_note_group_3->toolTip(), "MIDI track 3");
  EXPECT_EQ(f.playback_region_combobox->count(), 3);
  EXPECT_EQ(f.playback_region_combobox->itemText(0), "Play from here to the end");
  EXPECT_EQ(f.playback_region_combobox->itemData(2).toInt(), 2);
  EXPECT_EQ(f.color_map_comboBox->count(), 4);
  EXPECT_EQ(f.smallest_note_combobox->count(), 6);
  // The shortcut survives the new text.
  EXPECT_EQ(f.action_open->shortcut(), QKeySequence("Ctrl+O"));

  ASSERT_EQ(w.LanguageActions().size(), 2u);
  EXPECT_EQ(f.menulanguage->actions().size(), 2);
  EXPECT_TRUE(LanguageEntry(w, "English")->isChecked());
  EXPECT_FALSE(LanguageEntry(w, "Testish")->isChecked());
  EXPECT_EQ(manager_->preferences_.language_string, "English");
}

TEST_F(WindowFixture, PickingALanguageReTextsEverythingAndKeepsTheSelections) {
  MainWindow& w = MakeWindow();
  w.SetLanguage("English");
  const Ui_MainWindow& f = *w.Form();
  f.smallest_note_combobox->setCurrentIndex(3);
  // Written straight to the preference, not through the combo box, so index 2 can only appear once
  // RetranslateTexts reads it back.
  manager_->preferences_.playback_type = 2;
  w.RetranslateTexts();
  EXPECT_EQ(f.playback_region_combobox->currentIndex(), 2);

  // A QPointer turns null when its QAction is destroyed, which lets the checks below tell a
  // released entry from a deleted one.
  QPointer<QAction> clicked = LanguageEntry(w, "Testish");
  ASSERT_TRUE(clicked);
  clicked->trigger();
  // The entry that was clicked is let go, not deleted inside its own signal.
  EXPECT_TRUE(clicked);
  // No event loop runs here, so pending deleteLater calls have to be delivered by hand; the null
  // receiver means those of every object.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(clicked);

  EXPECT_EQ(f.menuFile->title(), "&Fyle");
  EXPECT_EQ(f.action_open->text(), "&Opn");
  EXPECT_EQ(f.action_note_group_0->text(), "&Trak 0");
  EXPECT_EQ(f.stop_button->toolTip(), "Stopp");
  EXPECT_EQ(f.playback_region_combobox->itemText(0), "Heer");
  EXPECT_EQ(f.color_map_comboBox->itemText(0), "Raynbo");
  EXPECT_EQ(f.smallest_note_combobox->itemText(2), "Sixtenth");
  EXPECT_EQ(f.smallest_note_combobox->currentIndex(), 3);
  EXPECT_EQ(f.playback_region_combobox->currentIndex(), 2);
  EXPECT_EQ(manager_->preferences_.playback_type, 2);
  EXPECT_EQ(manager_->preferences_.language_string, "Testish");
  EXPECT_TRUE(LanguageEntry(w, "Testish")->isChecked());
  EXPECT_FALSE(LanguageEntry(w, "English")->isChecked());

  // Picking the loaded language again keeps it checked.
  LanguageEntry(w, "Testish")->trigger();
  EXPECT_TRUE(LanguageEntry(w, "Testish")->isChecked());
}

TEST_F(WindowFixture, StoredIndexesOutOfRangeAndAMissingLanguage) {
  struct Case {
    int playback_type, color_map_idx;
    int region_shown, map_shown;
  };
  // The two preferences treat a value past the end differently: playback type 5 falls back to 0,
  // while color map 7 becomes 3, the last of four entries. Negative values give 0 in both, and 1
  // and 2 pass through unchanged.
  for (const Case& c : {Case{5, 7, 0, 3}, Case{-1, -2, 0, 0}, Case{1, 2, 1, 2}}) {
    SCOPED_TRACE(c.playback_type);
    manager_->preferences_.playback_type = c.playback_type;
    manager_->preferences_.color_map_idx = c.color_map_idx;
    MainWindow& w = MakeWindow();
    w.SetLanguage("English");
    EXPECT_EQ(w.Form()->playback_region_combobox->currentIndex(), c.region_shown);
    // The corrected index is also written back to the preference, so 5 is stored as 0.
    EXPECT_EQ(manager_->preferences_.playback_type, c.region_shown);
    EXPECT_EQ(w.Form()->color_map_comboBox->currentIndex(), c.map_shown);
    // Ends the window that `w` refers to, so the next case starts from a new one.
    window_.reset();
  }
  // A language without a file falls back to English, and the preference says so.
  MainWindow& w = MakeWindow();
  w.SetLanguage("Klingon");
  EXPECT_EQ(manager_->preferences_.language_string, "English");
  EXPECT_TRUE(LanguageEntry(w, "English")->isChecked());
  EXPECT_EQ(w.Form()->menuFile->title(), "&File");
}
