// The measure panel on a shown, editable job: what it shows for the selected beat, the
// controls off where they have nothing to do, and the side panel's width.
#include "MeasurePanelFixture.h"

TEST_F(MeasurePanel, TheSelectedBeatFillsThePanel) {
  MainWindow& w = MakeWindow();
  const Ui_MainWindow& f = *w.Form();
  w.BeatSelected();
  EXPECT_FALSE(f.beat_groupbox->isVisibleTo(&w));  // no job

  auto job = ShowJob(5);
  const int mark = Mark();
  // An inner beat: shown, its number in the label, nothing editable but the shift buttons.
  Select(2);
  EXPECT_TRUE(f.beat_groupbox->isVisibleTo(&w));
  EXPECT_EQ(f.beat_beat_label->text(), " Beat: 3");
  EXPECT_EQ(f.beat_measure_label->text(), " Measure: ");
  EXPECT_EQ(f.beat_measure_spinbox->value(), 1);
  EXPECT_EQ(f.beat_estimated_tempo_label->text(), "(calculated = 120 bpm)");
  for (QWidget* control : {static_cast<QWidget*>(f.beat_key_combobox), static_cast<QWidget*>(f.beat_tempo_spinbox),
                           static_cast<QWidget*>(f.beat_time_top_spinbox),
                           static_cast<QWidget*>(f.beat_time_bottom_combobox), static_cast<QWidget*>(f.beat_add_button),
                           static_cast<QWidget*>(f.beat_remove_button), static_cast<QWidget*>(f.beat_double_button),
                           static_cast<QWidget*>(f.beat_halve_button)}) {
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  }
  EXPECT_TRUE(f.shift_beats_left_button->isEnabled());
  EXPECT_TRUE(f.tap_downbeats_button->isEnabled());

  // A downbeat: everything on; the closing downbeat shows one past the last measure.
  Select(8);
  EXPECT_EQ(f.beat_measure_spinbox->value(), 3);
  EXPECT_TRUE(f.beat_remove_button->isEnabled());
  EXPECT_TRUE(f.beat_halve_button->isEnabled());
  Select(20);
  EXPECT_EQ(f.beat_measure_spinbox->value(), 6);
  EXPECT_TRUE(f.beat_add_button->isEnabled());

  // Keys and bottoms by their position in the window's tables.
  struct Case {
    int key, bottom, key_item, bottom_item;
  };
  f.beat_time_bottom_combobox->setCurrentIndex(2);
  for (const Case& c : {Case{5, 8, 5, 3}, Case{-3, 3, 10, 3}, Case{Beat::kKeyUnchanged, 16, 0, 4}, Case{0, 128, 0, -1}}) {
    job->beats[0].key_signature = c.key;
    job->beats[0].time_signature_bottom = c.bottom;
    job->beats_analyzer.UpdateMeasures();
    Select(0);
    EXPECT_EQ(f.beat_key_combobox->currentIndex(), c.key_item) << c.key;
    EXPECT_EQ(f.beat_time_bottom_combobox->currentIndex(), c.bottom_item) << c.bottom;
  }
  // Filling records and logs nothing.
  EXPECT_TRUE(LogSince(mark).filter("Do/Redo").isEmpty());
  EXPECT_TRUE(LogSince(mark).filter("changed").isEmpty());

  // With the file closed the panel hides.
  job->has_unsaved_changes = false;
  EXPECT_TRUE(w.CloseFile());
  EXPECT_FALSE(f.beat_groupbox->isVisibleTo(&w));
}

TEST_F(MeasurePanel, OneMeasureHasNothingToRemoveOrHalve) {
  MainWindow& w = MakeWindow();
  ShowJob(1);
  Select(0);
  const Ui_MainWindow& f = *w.Form();
  EXPECT_TRUE(f.beat_add_button->isEnabled());
  EXPECT_TRUE(f.beat_double_button->isEnabled());
  EXPECT_TRUE(f.beat_key_combobox->isEnabled());
  EXPECT_FALSE(f.beat_remove_button->isEnabled());
  EXPECT_FALSE(f.beat_halve_button->isEnabled());
}

// The controls a beat inside a measure turns off look off: each draws darker than on a
// downbeat, as the tempo box does, and a list opens on a click only where it looks on: the
// key and time lists never draw as bright as on a downbeat and then refuse to open.
TEST_F(MeasurePanel, TheControlsOffOnAnInnerBeatLookOff) {
  MainWindow& w = MakeWindow();
  ShowJob(5);
  ShowActive(w);
  const Ui_MainWindow& f = *w.Form();
  // The lightest grey the control draws: its text, on the dark panel.
  const auto brightest = [](QWidget* control) {
    const QImage image = control->grab().toImage();
    int lightest = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) lightest = std::max(lightest, qGray(image.pixel(x, y)));
    }
    return lightest;
  };
  const auto opens_on_click = [](QComboBox* box) {
    QTest::mouseClick(box, Qt::LeftButton);
    const bool open = QApplication::activePopupWidget() != nullptr;
    box->hidePopup();
    QApplication::processEvents();
    return open;
  };
  for (QWidget* control : std::initializer_list<QWidget*>{
           f.beat_key_combobox, f.beat_time_bottom_combobox, f.beat_tempo_spinbox, f.beat_time_top_spinbox,
           f.beat_add_button, f.beat_remove_button, f.beat_double_button, f.beat_halve_button}) {
    SCOPED_TRACE(control->objectName().toStdString());
    auto* list = qobject_cast<QComboBox*>(control);
    Select(8);
    QApplication::processEvents();
    ASSERT_TRUE(control->isEnabled());
    const int on = brightest(control);
    if (list) {
      EXPECT_TRUE(opens_on_click(list));
    }
    Select(9);
    QApplication::processEvents();
    ASSERT_FALSE(control->isEnabled());
    const int off = brightest(control);
    EXPECT_LT(off, on - 48) << "lightest grey on a downbeat " << on << ", inside a measure " << off;
    if (list) {
      EXPECT_FALSE(opens_on_click(list));
    }
  }
}

// The side panel is as wide as the page in front needs: back on the narrower notes page it
// narrows again. Within a page it keeps the widest that page has needed, so that a beat with
// a shorter label does not move the plots sideways under the pointer.
TEST_F(MeasurePanel, TheSidePanelWidthFollowsThePageInFront) {
  MainWindow& w = MakeWindow();
  auto job = ShowJob(5);
  const Ui_MainWindow& f = *w.Form();
  w.resize(1400, 900);
  w.show();
  Select(0);
  auto shown_width = [&] {
    QApplication::processEvents();
    return f.side_panel_scroll_area->width();
  };
  const int measures = shown_width();
  EXPECT_GE(f.measures_tab->width(), f.measures_tab->minimumSizeHint().width());
  auto* wide_row = new QWidget;
  wide_row->setFixedSize(measures + 100, 4);
  f.measures_tab->layout()->addWidget(wide_row);
  wide_row->show();
  w.FitSidePanelWidth();
  const int wide = shown_width();
  EXPECT_GT(wide, measures);
  delete wide_row;
  w.FitSidePanelWidth();
  EXPECT_EQ(shown_width(), wide);

  f.editor_tabs->setCurrentWidget(f.notes_tab);
  const int notes = shown_width();
  EXPECT_LT(notes, measures);
  // Every control of the page in front has its room.
  EXPECT_GE(f.notes_tab->width(), f.notes_tab->minimumSizeHint().width());
  f.editor_tabs->setCurrentWidget(f.measures_tab);
  EXPECT_EQ(shown_width(), wide);
  f.editor_tabs->setCurrentWidget(f.notes_tab);
  EXPECT_EQ(shown_width(), notes);
}
