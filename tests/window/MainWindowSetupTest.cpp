// Completing the form: toolbars, the note-group box, fonts, controls from the preferences
// (a stored value equal to the form's included), the shortcut actions and the first-start
// UI scale.
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QToolBar>

#include "WindowFixture.h"
#include "editor/display/DisplayManager.h"
#include "editor/playback/PlaybackManager.h"
#include "model/pitch/AccidentalSymbols.h"
#include "window/forms/MainForm.h"

TEST_F(WindowFixture, SetupCompletesTheForm) {
  MainWindow& w = MakeWindow();
  const Ui_MainWindow& f = *w.Form();
  // The main toolbar heads the side panel, above the row that holds the second toolbar.
  EXPECT_EQ(f.side_panel_layout->itemAt(0)->widget(), f.main_toolbar);
  EXPECT_EQ(f.side_panel_layout->itemAt(1)->layout(), f.toolbar2_layout);
  ASSERT_NE(w.SecondToolbar(), nullptr);
  EXPECT_EQ(w.SecondToolbar()->actions(),
            (QList<QAction*>{f.action_preferences, f.action_print, f.action_undo, f.action_redo}));

  ASSERT_EQ(f.midi_voice_combobox->count(), 16);
  EXPECT_EQ(f.midi_voice_combobox->itemText(0), " ");
  EXPECT_EQ(f.midi_voice_combobox->itemText(1), "0");
  EXPECT_EQ(f.midi_voice_combobox->itemText(15), "14");
  EXPECT_EQ(f.midi_voice_combobox->currentIndex(), 0);

  // Lower-case b and # become the font's symbols; the note name's capital B stays.
  const AccidentalSymbols symbols(w.font());
  EXPECT_EQ(f.beat_key_combobox->itemText(9),
            QString("2%1 (B%1)").arg(QString::fromStdString(symbols.flat)));
  EXPECT_EQ(f.beat_key_combobox->itemText(1), QString("1%1 (G)").arg(QString::fromStdString(symbols.sharp)));

  EXPECT_EQ(f.candidates_slider->value(), 80);
  EXPECT_TRUE(f.note_count_label->text().isEmpty());
  EXPECT_GT(f.note_count_label->minimumWidth(), 0);
  EXPECT_FALSE(f.selection_image_label->isVisibleTo(&w));
  EXPECT_TRUE(f.tap_downbeats_button->isEnabled());
  EXPECT_FALSE(f.tap_button->isEnabled());
  EXPECT_FALSE(f.done_tapping_button->isEnabled());

  const QList<QAction*> expected = ShortcutActions(f);
  ASSERT_EQ(w.shortcut_actions_.size(), 45);
  EXPECT_EQ(w.shortcut_actions_, expected);
  for (QAction* action : expected) EXPECT_EQ(w.actions().count(action), 1) << action->objectName().toStdString();
}

TEST_F(WindowFixture, StoredControlsReachTheEditorAndPlayback) {
  struct Case {
    int volume;
    int note_volume;
  };
  // 75 is the sliders' value in the form: no change handler runs for it, yet the engine must
  // still hear it (it starts at full volume).
  for (const Case& c : {Case{75, 75}, Case{40, 100}, Case{0, 10}}) {
    SCOPED_TRACE(c.volume);
    manager_->preferences_.volume = c.volume;
    manager_->preferences_.note_volume = c.note_volume;
    MainWindow& w = MakeWindow();
    EXPECT_DOUBLE_EQ(w.Playback()->audio_volume_, c.volume / 100.0);
    EXPECT_DOUBLE_EQ(w.Playback()->note_volume_, c.note_volume / 100.0);
    window_.reset();
  }

  Preferences& p = manager_->preferences_;
  p.show_note_lines = false;
  p.time_vertical = true;
  p.horizontal_zoom = 60;
  p.vertical_zoom = 20;
  p.show_playback_line = true;  // the form's box is checked already
  p.playback_line_offset = -0.25;
  MainWindow& w = MakeWindow();
  const Ui_MainWindow& f = *w.Form();
  EXPECT_FALSE(f.note_lines_checkbox->isChecked());
  EXPECT_TRUE(w.Display()->IsTimeVertical());
  EXPECT_EQ(f.horizontal_zoom_slider->value(), 60);
  EXPECT_EQ(f.vertical_zoom_slider->value(), 20);
  EXPECT_EQ(p.horizontal_zoom, 60);
  EXPECT_EQ(p.vertical_zoom, 20);
  EXPECT_TRUE(w.Display()->show_playback_line_);
  EXPECT_EQ(w.Display()->playback_line_offset_ms_, -250);
}

TEST(MainWindowScale, FirstStartScaleFromTheScreen) {
  EXPECT_DOUBLE_EQ(MainWindow::FirstStartScale(96), 1.0);
  EXPECT_DOUBLE_EQ(MainWindow::FirstStartScale(144), 1.0);  // 1.5 is below the range
  EXPECT_DOUBLE_EQ(MainWindow::FirstStartScale(154), 154 / 96.0);  // 1.604
  EXPECT_DOUBLE_EQ(MainWindow::FirstStartScale(192), 2.0);
  EXPECT_DOUBLE_EQ(MainWindow::FirstStartScale(384), 4.0);  // the top is included
  EXPECT_DOUBLE_EQ(MainWindow::FirstStartScale(385), 1.0);
}

TEST_F(WindowFixture, FirstStartScaleIsTakenOnceAndKept) {
  {
    // The offscreen screen has 96 dots per inch: below the range, so 1.0.
    manager_->preferences_.initialized_scale_factor = false;
    manager_->preferences_.ui_scale_factor = 3.0;
    MainWindow& w = MakeWindow();
    EXPECT_TRUE(manager_->preferences_.initialized_scale_factor);
    EXPECT_DOUBLE_EQ(manager_->preferences_.ui_scale_factor, 1.0);
    EXPECT_DOUBLE_EQ(w.ui_scale_, 1.0);
    window_.reset();
  }
  manager_->preferences_.ui_scale_factor = 2.5;
  MainWindow& w = MakeWindow();
  EXPECT_DOUBLE_EQ(w.ui_scale_, 2.5);
  EXPECT_EQ(w.IconSize(), QSize(63, 63));
}

// The form is laid out far larger than a screen: a first start (no stored geometry) keeps the
// whole window on the screen, while a stored geometry is used as it was saved.
TEST_F(WindowFixture, AFirstStartFitsTheWindowOnItsScreen) {
  MainWindow& w = MakeWindow();
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(w.width(), available.width());
  EXPECT_LE(w.height(), available.height());
  EXPECT_TRUE(available.contains(w.geometry().center()));

  w.resize(640, 480);
  const QByteArray stored = w.saveGeometry();
  window_.reset();
  manager_->preferences_.mainWindowGeometry = stored;
  MainWindow& again = MakeWindow();
  EXPECT_EQ(again.size(), QSize(640, 480));
}
