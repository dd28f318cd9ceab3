// Where single keys go in the window, typed through the window as a person types them (the
// key goes to the focused widget, past the window's shortcuts): a finished or dropped box
// edit, a page switch and the end of a tapping run leave the focus on the plots, so that the
// next single key is a command and not text for a box; Space plays from a box too; Escape
// takes one step back per press, wherever the focus is.
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>

#include "EditableJobFixture.h"
#include "common/TimeScale.h"
#include "editor/display/DisplayManager.h"
#include "editor/playback/PlaybackManager.h"
#include "editor/views/PlotsGraphicsView.h"
#include "model/job/TranscriptionJob.h"
#include "window/forms/MainForm.h"
#include "window/main/BoxKeysFilter.h"

namespace {

class KeyFocus : public EditableJobFixture {
 protected:
  // The editable job (4/4 at 120 bpm, a beat every 0.5 s) in front, in measure mode with the
  // downbeat at 4.0 s selected.
  std::shared_ptr<TranscriptionJob> ShowMeasures(MainWindow& w) {
    auto job = ShowJob(w, {{40, 1.0, 0.9f}, {44, 2.0, 0.9f}, {47, 3.0, 0.9f}});
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w, testtime::Ms(5000)));
    w.Form()->editor_tabs->setCurrentWidget(w.Form()->measures_tab);
    w.Display()->plots_manager_.SelectMeasure(8);
    QApplication::processEvents();
    return job;
  }

  // A key pressed on the window: it goes where the focus is, through the window's shortcuts.
  // An open popup has the keyboard to itself, and once it has closed the window is active
  // again, as with a window manager (the offscreen platform leaves the hidden popup active).
  static void Type(MainWindow& w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QWidget* popup = QApplication::activePopupWidget();
    QTest::keyClick(popup ? popup->windowHandle() : w.windowHandle(), key, modifiers);
    QApplication::processEvents();
    if (popup && !QApplication::activePopupWidget() && QApplication::activeWindow() != &w) {
      QApplication::setActiveWindow(&w);
      QApplication::processEvents();
    }
  }

  // Brings up the tab page (or stacked page) each of the widget's ancestors lies on.
  static void ShowPageOf(QWidget* widget) {
    for (QWidget* page = widget; page->parentWidget(); page = page->parentWidget()) {
      auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
      if (!stack) continue;
      if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) tabs->setCurrentWidget(page);
      else stack->setCurrentWidget(page);
    }
    QApplication::processEvents();
  }

  // The widget's page in front, the downbeat at 4.0 s selected and the keys on the plots.
  static void ShowWithThePlotsFocused(QWidget* widget, DisplayManager& d) {
    ShowPageOf(widget);
    d.plots_manager_.SelectMeasure(8);
    d.plots_view_->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
  }

  // The note menu's stand-ins, with the open flag they share (held by them too: the window
  // closes the menu again as it is destroyed, after the test body has returned).
  static std::shared_ptr<bool> StandInNoteMenu(DisplayManager& d) {
    const auto menu_open = std::make_shared<bool>(false);
    d.note_menu_.open = [menu_open](const Note*, const QString&, std::shared_ptr<TranscriptionJob>, double,
                                    const QPoint&) { *menu_open = true; };
    d.note_menu_.close = [menu_open] { *menu_open = false; };
    d.note_menu_.is_open = [menu_open] { return *menu_open; };
    return menu_open;
  }

  static std::string NameOf(const QWidget* widget) {
    if (!widget) return "none";
    return widget->objectName().toStdString() + " (" + widget->metaObject()->className() + ")";
  }
  static std::string FocusName() { return NameOf(QApplication::focusWidget()); }
  static std::string PlotsName(MainWindow& w) { return NameOf(w.Display()->plots_view_); }
};

}  // namespace

// A value typed into a measure-panel box and finished with Return or Tab is taken, and the
// focus is back on the plots: the mode key `1` then switches to note mode instead of
// replacing the value just typed.
TEST_F(KeyFocus, AFinishedBoxEditHandsTheFocusBackToThePlots) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowMeasures(w);
  const Ui_MainWindow& f = *w.Form();
  struct Case {
    const char* name;
    QSpinBox* box;
    Qt::Key end;
    std::function<int()> taken;  // the value the document holds
  };
  const std::vector<Case> cases = {
      {"tempo, Return", f.beat_tempo_spinbox, Qt::Key_Return, [&] { return job->beats[8].tempo; }},
      {"tempo, Tab", f.beat_tempo_spinbox, Qt::Key_Tab, [&] { return job->beats[8].tempo; }},
      {"time top, Return", f.beat_time_top_spinbox, Qt::Key_Return,
       [&] { return job->beats_analyzer.TimeSignatureOfBeat(&job->beats[8]).first; }},
      {"measure number, Tab", f.beat_measure_spinbox, Qt::Key_Tab,
       [&] { return job->measure_display_offset + 3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.editor_tabs->setCurrentWidget(f.measures_tab);
    w.Display()->plots_manager_.SelectMeasure(8);
    QApplication::processEvents();
    QTest::mouseClick(c.box, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), c.box);
    c.box->selectAll();
    const int typed = c.box->value() == 3 ? 6 : 3;
    Type(w, static_cast<Qt::Key>(Qt::Key_0 + typed));
    Type(w, c.end);
    EXPECT_EQ(c.taken(), typed);
    EXPECT_EQ(FocusName(), PlotsName(w));
    Type(w, Qt::Key_1);
    EXPECT_EQ(f.editor_tabs->currentIndex(), 0) << "the mode key did not switch the mode";
    EXPECT_EQ(c.box->value(), typed);
    EXPECT_EQ(c.taken(), typed);
  }
}

// Escape in a panel box drops what was typed: the box shows the value it had, the focus is
// on the plots, and the mode keys typed next switch the mode instead of landing in the box,
// so that no later focus change records them as an edit.
TEST_F(KeyFocus, EscapeInABoxPutsBackItsValueAndHandsTheFocusToThePlots) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowMeasures(w);
  const Ui_MainWindow& f = *w.Form();
  DisplayManager& d = *w.Display();
  struct Case {
    const char* name;
    QAbstractSpinBox* box;
    std::vector<Qt::Key> typed;
    std::function<double()> held;  // what the document or the settings hold
  };
  const std::vector<Case> cases = {
      {"tempo", f.beat_tempo_spinbox, {Qt::Key_7, Qt::Key_0}, [&] { return job->beats_analyzer.TempoOfBeat(&job->beats[8]); }},
      {"time top", f.beat_time_top_spinbox, {Qt::Key_7},
       [&] { return job->beats_analyzer.TimeSignatureOfBeat(&job->beats[8]).first; }},
      {"measure number", f.beat_measure_spinbox, {Qt::Key_9}, [&] { return job->measure_display_offset; }},
      // This box takes each typed digit at once: Escape takes it back.
      {"playback offset", f.playback_offset_spinbox, {Qt::Key_1}, [&] { return d.playback_line_offset_ms_; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.editor_tabs->setCurrentWidget(f.measures_tab);
    w.Display()->plots_manager_.SelectMeasure(8);
    QApplication::processEvents();
    const std::string shown = c.box->text().toStdString();
    const double held = c.held();
    const int mark = LogTexts().size();
    QTest::mouseClick(c.box, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), c.box);
    c.box->selectAll();
    for (Qt::Key key : c.typed) Type(w, key);
    ASSERT_NE(c.box->text().toStdString(), shown);

    Type(w, Qt::Key_Escape);
    EXPECT_EQ(c.box->text().toStdString(), shown);
    EXPECT_EQ(c.held(), held);
    EXPECT_EQ(FocusName(), PlotsName(w));
    Type(w, Qt::Key_1);
    EXPECT_EQ(f.editor_tabs->currentIndex(), 0) << "the mode key did not switch the mode";
    Type(w, Qt::Key_2);
    Type(w, Qt::Key_1);
    EXPECT_EQ(f.editor_tabs->currentIndex(), 0);
    // A click elsewhere: a box still holding the typing would take it now.
    QTest::mouseClick(f.note_lines_checkbox, Qt::LeftButton);
    QTest::mouseClick(f.note_lines_checkbox, Qt::LeftButton);
    EXPECT_EQ(c.box->text().toStdString(), shown);
    EXPECT_EQ(c.held(), held);
    EXPECT_EQ(LogTexts().mid(mark).filter("changed").join(" | ").toStdString(), "");
  }
}

// Space plays or stops with the focus in a spin box too, as everywhere else in the window.
TEST_F(KeyFocus, SpaceInABoxPlaysAndStops) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowMeasures(w);
  const Ui_MainWindow& f = *w.Form();
  QSignalSpy play_stop(f.action_play_stop, &QAction::triggered);
  int presses = 0;
  for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{
           f.beat_tempo_spinbox, f.beat_time_top_spinbox, f.beat_measure_spinbox, f.playback_offset_spinbox}) {
    SCOPED_TRACE(box->objectName().toStdString());
    const std::string shown = box->text().toStdString();
    box->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), box);
    Type(w, Qt::Key_Space);
    EXPECT_EQ(play_stop.count(), ++presses);
    EXPECT_EQ(box->text().toStdString(), shown);
  }
}

// Stands in for a platform whose text fields take every key over as an edit of their own (as
// X11's take Ctrl+E, a move to the end of the text): it sees what the window's filter lets
// through to the box.
class TextTakesEveryKey : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return false;
    event->accept();
    return true;
  }
};

// The File commands' keys stay the window's in a box: a spin box's text takes Ctrl+E on X11,
// so the export's key did nothing while a panel box had the focus.
TEST_F(KeyFocus, FileCommandKeysInABoxAreTheWindows) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowMeasures(w);
  const Ui_MainWindow& f = *w.Form();
  TextTakesEveryKey text_keys;
  auto* box_keys = w.findChild<BoxKeysFilter*>();
  ASSERT_NE(box_keys, nullptr);
  for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{
           f.beat_tempo_spinbox, f.beat_time_top_spinbox, f.beat_measure_spinbox, f.playback_offset_spinbox}) {
    // The filter installed last runs first: the window's, then the stand-in.
    box->removeEventFilter(box_keys);
    box->installEventFilter(&text_keys);
    box->installEventFilter(box_keys);
    box->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), box);
    for (const QAction* action : {f.action_open, f.action_save, f.action_save_as, f.action_export}) {
      SCOPED_TRACE(box->objectName().toStdString() + " " + action->objectName().toStdString());
      const int pressed = action->shortcut()[0];
      ASSERT_NE(pressed, 0);
      // The box does not take the key over: the window's shortcut gets it.
      QKeyEvent key(QEvent::ShortcutOverride, pressed & ~Qt::KeyboardModifierMask,
                    Qt::KeyboardModifiers(pressed & Qt::KeyboardModifierMask));
      QApplication::sendEvent(box, &key);
      EXPECT_FALSE(key.isAccepted());
    }
    box->removeEventFilter(&text_keys);
  }
}

// A mode key shows a page with the focus on the plots, not on the box last edited on that
// page: after tempo edits, a click on the notes page and two undos, `2` then `1` switch the
// mode twice and leave the tempo alone (left to itself, Qt hands the tempo box the focus and
// the `1` goes into it).
TEST_F(KeyFocus, APageComesUpWithTheFocusOnThePlots) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowMeasures(w);
  const Ui_MainWindow& f = *w.Form();
  QSpinBox* tempo = f.beat_tempo_spinbox;
  for (Qt::Key last : {Qt::Key_7, Qt::Key_6}) {
    QTest::mouseClick(tempo, Qt::LeftButton);
    tempo->selectAll();
    Type(w, Qt::Key_9);
    Type(w, last);
    Type(w, Qt::Key_Return);
  }
  ASSERT_EQ(job->beats[8].tempo, 96);
  Type(w, Qt::Key_1);
  ASSERT_EQ(f.editor_tabs->currentIndex(), 0);
  QTest::mouseClick(f.lock_button, Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), f.lock_button);
  Type(w, Qt::Key_Z, Qt::ControlModifier);
  Type(w, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(job->beats[8].tempo, Beat::kUnchanged);

  Type(w, Qt::Key_2);
  EXPECT_EQ(f.editor_tabs->currentIndex(), 1);
  EXPECT_EQ(FocusName(), PlotsName(w));
  Type(w, Qt::Key_1);
  EXPECT_EQ(f.editor_tabs->currentIndex(), 0);
  EXPECT_EQ(tempo->text().toStdString(), "120");
  EXPECT_EQ(job->beats[8].tempo, Beat::kUnchanged);
}

// A click on a box's arrow is a whole edit as well: the next `1` switches the mode and is no
// text for the time signature.
TEST_F(KeyFocus, AClickOnABoxArrowHandsTheFocusBackToThePlots) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowMeasures(w);
  const Ui_MainWindow& f = *w.Form();
  QSpinBox* top = f.beat_time_top_spinbox;
  ASSERT_EQ(top->value(), 4);
  const QPoint down_arrow(top->width() - 4, top->height() * 3 / 4);
  QTest::mouseClick(top, Qt::LeftButton, Qt::NoModifier, down_arrow);
  EXPECT_EQ(job->beats_analyzer.TimeSignatureOfBeat(&job->beats[8]).first, 3);
  EXPECT_EQ(FocusName(), PlotsName(w));
  Type(w, Qt::Key_1);
  EXPECT_EQ(f.editor_tabs->currentIndex(), 0);
  EXPECT_EQ(top->value(), 3);
  // A click into its text is the start of typing: the box keeps the focus.
  f.editor_tabs->setCurrentWidget(f.measures_tab);
  QApplication::processEvents();
  QTest::mouseClick(top, Qt::LeftButton, Qt::NoModifier, QPoint(4, top->height() / 2));
  EXPECT_EQ(QApplication::focusWidget(), top);
}

// A key chosen in the measure panel's list box ends that edit too: the next key is a command.
TEST_F(KeyFocus, AChoiceInAListBoxHandsTheFocusBackToThePlots) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowMeasures(w);
  const Ui_MainWindow& f = *w.Form();
  QComboBox* key = f.beat_key_combobox;
  key->setFocus(Qt::MouseFocusReason);
  const int before = key->currentIndex();
  Type(w, Qt::Key_Down);
  EXPECT_EQ(key->currentIndex(), before + 1);
  EXPECT_EQ(FocusName(), PlotsName(w));
  Type(w, Qt::Key_2);  // measure mode again: nothing for the box
  EXPECT_EQ(key->currentIndex(), before + 1);
}

// Escape in a side-panel list hands the keys back to the plots, as in a value box: in an open
// list it closes the list, and in a closed one it leaves the box, each and nothing more (the
// note menu stays open). The arrow typed next is no choice in the list: Down would make the
// key one sharp, and Up turn 4/4 into 4/2, each recorded as an edit.
TEST_F(KeyFocus, EscapeInAListBoxHandsTheFocusToThePlots) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowMeasures(w);
  const Ui_MainWindow& f = *w.Form();
  DisplayManager& d = *w.Display();
  const std::shared_ptr<bool> menu_open = StandInNoteMenu(d);
  // Every list the side panels show (the channel list stays hidden).
  for (QComboBox* box : {f.beat_key_combobox, f.beat_time_bottom_combobox, f.playback_region_combobox,
                         f.midi_voice_combobox, f.smallest_note_combobox, f.color_map_comboBox}) {
    for (const bool open : {true, false}) {
      SCOPED_TRACE(box->objectName().toStdString() + (open ? ", open" : ", closed"));
      ShowWithThePlotsFocused(box, d);
      ASSERT_TRUE(box->isVisible() && box->isEnabled());
      const int index = box->currentIndex();
      const int mark = LogTexts().size();
      *menu_open = true;
      if (open) {
        QTest::mouseClick(box, Qt::LeftButton);
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
      } else {
        box->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), box);
      }
      Type(w, Qt::Key_Escape);
      EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
      EXPECT_TRUE(*menu_open) << "the Escape did more than leave the list";
      EXPECT_EQ(FocusName(), PlotsName(w));
      // In the key list's middle and the time list's 4, either arrow would choose.
      Type(w, index + 1 < box->count() ? Qt::Key_Down : Qt::Key_Up);
      EXPECT_EQ(box->currentIndex(), index);
      EXPECT_EQ(LogTexts().mid(mark).filter("changed").join(" | ").toStdString(), "");
    }
  }
}

// Return, Enter and Tab in an open side-panel list choose the item highlighted there, as a
// click on it does (the same log line), close the list and hand the keys to the plots: the
// arrow typed next chooses nothing. The open list keeps these keys from the window's
// shortcuts, which would take them and leave it open with nothing chosen.
TEST_F(KeyFocus, ReturnEnterAndTabInAnOpenListChooseTheHighlightedItem) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowMeasures(w);
  const Ui_MainWindow& f = *w.Form();
  DisplayManager& d = *w.Display();
  struct List {
    QComboBox* box;
    // The line a choice of the item logs, or empty where a choice logs nothing.
    std::function<QString(int)> logged;
  };
  const std::vector<List> lists = {
      {f.beat_key_combobox, [](int i) { return QString("Key signature changed: index=%1").arg(i); }},
      {f.beat_time_bottom_combobox, [](int i) { return QString("Time signature bottom changed: index=%1").arg(i); }},
      {f.playback_region_combobox, [](int) { return QString(); }},
      {f.midi_voice_combobox, [](int) { return QString(); }},
      {f.smallest_note_combobox,
       [](int i) { return QString("Smallest notes per quarter changed: value=%1").arg(1 << i); }},
      {f.color_map_comboBox, [](int i) { return QString("Select color map: idx=%1").arg(i); }},
  };
  struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const std::vector<Key> keys = {
      {"Return", Qt::Key_Return, Qt::NoModifier},
      {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
      {"Tab", Qt::Key_Tab, Qt::NoModifier},
  };
  for (const List& list : lists) {
    for (const Key& key : keys) {
      QComboBox* box = list.box;
      SCOPED_TRACE(box->objectName().toStdString() + ", " + key.name);
      ShowWithThePlotsFocused(box, d);
      ASSERT_TRUE(box->isVisible() && box->isEnabled());
      const int index = box->currentIndex();
      const bool down = index + 1 < box->count();
      const int highlighted = down ? index + 1 : index - 1;
      const int mark = LogTexts().size();
      QTest::mouseClick(box, Qt::LeftButton);
      ASSERT_NE(QApplication::activePopupWidget(), nullptr);
      Type(w, down ? Qt::Key_Down : Qt::Key_Up);
      ASSERT_EQ(box->view()->currentIndex().row(), highlighted);
      ASSERT_EQ(box->currentIndex(), index) << "the highlight alone chose";

      Type(w, key.key, key.modifiers);
      EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
      // A list left open would take the next case's keys.
      if (QApplication::activePopupWidget()) Type(w, Qt::Key_Escape);
      EXPECT_EQ(box->currentIndex(), highlighted);
      const QString line = list.logged(highlighted);
      if (!line.isEmpty()) {
        const QStringList logged = LogTexts().mid(mark);
        EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                                [&](const QString& l) { return l == line || l.startsWith(line + ' '); }))
            << line.toStdString() << " not in: " << logged.join(" | ").toStdString();
      }
      EXPECT_EQ(FocusName(), PlotsName(w));
      Type(w, down ? Qt::Key_Up : Qt::Key_Down);
      EXPECT_EQ(box->currentIndex(), highlighted) << "the arrow after the choice went to the list";
    }
  }
}

// However a tapping run ends, the focus is on the plots afterwards, not on the control Qt
// picks when the focused tap button is disabled: Space then stops playback and leaves the
// grid box alone.
TEST_F(KeyFocus, TheEndOfATappingRunHandsTheFocusBackToThePlots) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowMeasures(w);
  const Ui_MainWindow& f = *w.Form();
  DisplayManager& d = *w.Display();
  struct Case {
    const char* name;
    std::function<void()> end;
  };
  const std::vector<Case> cases = {
      {"Done, then the stop's report", [&] {
         f.done_tapping_button->click();
         d.OnPlaybackStopped();
       }},
      {"Cancel", [&] { QTest::mouseClick(f.cancel_tapping_button, Qt::LeftButton); }},
      {"Escape", [&] { Type(w, Qt::Key_Escape); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.Display()->plots_manager_.SelectMeasure(8);
    f.tap_downbeats_button->click();
    ASSERT_TRUE(d.IsTapping());
    // The musician's clicks on Tap left the focus there.
    f.tap_button->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), f.tap_button);
    c.end();
    QApplication::processEvents();
    EXPECT_FALSE(d.IsTapping());
    EXPECT_FALSE(f.tap_button->isEnabled());
    EXPECT_EQ(FocusName(), PlotsName(w));

    QSignalSpy stops(f.action_play_stop, &QAction::triggered);
    const int grid = f.smallest_note_combobox->currentIndex();
    Type(w, Qt::Key_Space);
    EXPECT_EQ(stops.count(), 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(f.smallest_note_combobox->currentIndex(), grid);
  }
}

// Escape takes one step per press, whatever has the focus inside the window: it closes the
// note menu, then cancels the paste following the mouse, then clears the selection. In a
// value box or a list, leaving it is the first step.
TEST_F(KeyFocus, EscapeTakesOneStepBackPerPressWhereverTheFocusIs) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowJob(w, {{40, 1.0, 0.9f}, {44, 2.0, 0.9f}, {47, 3.0, 0.9f}});
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testtime::Ms(5000)));
  const Ui_MainWindow& f = *w.Form();
  DisplayManager& d = *w.Display();
  const std::shared_ptr<bool> menu_open = StandInNoteMenu(d);
  const size_t notes = job->note_data.Notes().size();

  for (QWidget* focus : std::initializer_list<QWidget*>{d.plots_view_, f.playback_offset_spinbox,
                                                        f.smallest_note_combobox, f.note_lines_checkbox}) {
    SCOPED_TRACE(focus->objectName().toStdString() + " " + focus->metaObject()->className());
    d.plots_view_->setFocus(Qt::MouseFocusReason);
    Type(w, Qt::Key_A, Qt::ControlModifier);
    Type(w, Qt::Key_C, Qt::ControlModifier);
    Type(w, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(d.IsPastePending());
    ASSERT_EQ(job->note_data.Notes().size(), 2 * notes);
    Type(w, Qt::Key_A, Qt::ControlModifier);
    *menu_open = true;
    focus->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), focus);

    if (qobject_cast<QAbstractSpinBox*>(focus) || qobject_cast<QComboBox*>(focus)) {
      // In a value box or a list the first press leaves the box, and only that.
      Type(w, Qt::Key_Escape);
      EXPECT_EQ(FocusName(), PlotsName(w));
      EXPECT_TRUE(*menu_open);
      EXPECT_TRUE(d.IsPastePending());
    }
    Type(w, Qt::Key_Escape);
    EXPECT_FALSE(*menu_open);
    EXPECT_TRUE(d.IsPastePending());
    EXPECT_FALSE(d.SelectedNotes().empty());

    Type(w, Qt::Key_Escape);
    EXPECT_FALSE(d.IsPastePending());
    EXPECT_EQ(job->note_data.Notes().size(), notes);

    Type(w, Qt::Key_Escape);
    EXPECT_TRUE(d.SelectedNotes().empty());
    EXPECT_FALSE(d.HasSelectionBox());
  }
}
