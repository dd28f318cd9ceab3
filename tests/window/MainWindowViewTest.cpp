// View controls and side views: the notes' opacity, the harmonic-lines key, the side panel,
// the keyboard and timeline, the time axis with its zoom swap, and the cursor readout's key.
#include <QAction>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>

#include "WindowFixture.h"
#include "editor/display/DisplayManager.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/Preferences.h"
#include "window/forms/MainForm.h"

TEST_F(WindowFixture, NotesOpacityHarmonicKeyAndSidePanelKeepNoPreference) {
  MainWindow& w = MakeWindow();
  const Ui_MainWindow& f = *w.Form();
  const auto& opacity = w.Display()->plots_manager_.layer_opacity_;
  const int mark = LogTexts().size();
  f.notes_opacity_slider->setValue(0);
  EXPECT_DOUBLE_EQ(opacity.at(PlotLayer::Notes), 0.0);
  f.notes_opacity_slider->setValue(37);
  EXPECT_DOUBLE_EQ(opacity.at(PlotLayer::Notes), 0.37);

  // "H" flips the check box, whose handler moves the layer and the preference; twice is a no-op.
  const bool shown = f.mouse_harmonic_lines_checkbox->isChecked();
  f.action_toggle_harmonic_lines->trigger();
  EXPECT_EQ(manager_->preferences_.mouse_harmonic_lines, !shown);
  EXPECT_EQ(w.Display()->plots_manager_.layer_visible_.at(PlotLayer::HarmonicLines), !shown);
  f.action_toggle_harmonic_lines->trigger();
  EXPECT_EQ(manager_->preferences_.mouse_harmonic_lines, shown);
  EXPECT_EQ(LogTexts().size(), mark);

  w.show();
  f.action_settings_panel_checkbox->setChecked(false);
  EXPECT_FALSE(f.side_panel_scroll_area->isVisible());
  f.action_settings_panel_checkbox->setChecked(true);
  EXPECT_TRUE(f.side_panel_scroll_area->isVisible());
  EXPECT_EQ(LogTexts().mid(mark), (QStringList{"Show settings: value=0", "Show settings: value=1"}));
}

TEST_F(WindowFixture, TurningTheTimeAxisSwapsTheZoomSliders) {
  MainWindow& w = MakeWindow();
  const Ui_MainWindow& f = *w.Form();
  Preferences& p = manager_->preferences_;
  // The defaults: horizontal 0, vertical 35.
  ASSERT_EQ(f.horizontal_zoom_slider->value(), 0);
  ASSERT_EQ(f.vertical_zoom_slider->value(), 35);
  f.action_keyboard_checkbox->setChecked(false);
  int mark = LogTexts().size();
  f.action_time_vertical_checkbox->setChecked(true);
  EXPECT_EQ(LogTexts().mid(mark),
            (QStringList{"Time vertical: value=1", "Horizontal zoom: value=35", "Vertical zoom: value=0"}));
  EXPECT_EQ(p.horizontal_zoom, 35);
  EXPECT_EQ(p.vertical_zoom, 0);
  EXPECT_TRUE(p.time_vertical);
  EXPECT_TRUE(w.Display()->IsTimeVertical());
  // The hidden keyboard stays hidden on its new side.
  EXPECT_FALSE(w.Display()->show_keyboard_);
  EXPECT_FALSE(p.show_keyboard);

  f.action_time_vertical_checkbox->setChecked(false);
  EXPECT_EQ(f.horizontal_zoom_slider->value(), 0);
  EXPECT_EQ(f.vertical_zoom_slider->value(), 35);
  EXPECT_EQ(p.horizontal_zoom, 0);
  EXPECT_EQ(p.vertical_zoom, 35);
  EXPECT_FALSE(p.time_vertical);

  // Equal sliders: only the axis entry.
  f.horizontal_zoom_slider->setValue(35);
  mark = LogTexts().size();
  f.action_time_vertical_checkbox->setChecked(true);
  EXPECT_EQ(LogTexts().mid(mark), QStringList{"Time vertical: value=1"});

  mark = LogTexts().size();
  f.action_timeline_checkbox->setChecked(false);
  EXPECT_EQ(LogTexts().mid(mark), QStringList{"Show timeline: value=0"});
  EXPECT_FALSE(p.show_timeline);
}

TEST_F(WindowFixture, TheReadoutSpellsInTheFirstMeasuresKeyOnceNotesAreReady) {
  MainWindow& w = MakeWindow();
  w.SetLanguage("English");
  const Ui_MainWindow& f = *w.Form();
  auto job = manager_->CreateJob();
  job->input_filename = root_.filePath("in/song.wav");
  // E major in the first measure, E flat major later: only the first counts.
  job->beats = {Beat(1, 0.0, 4, 4, 120, 4), Beat(2, 0.5), Beat(3, 1.0), Beat(4, 1.5),
                Beat(1, 2.0, Beat::kUnchanged, Beat::kUnchanged, Beat::kUnchanged, -3), Beat(2, 2.5),
                Beat(3, 3.0), Beat(4, 3.5), Beat(1, 4.0)};
  job->beats_analyzer.UpdateMeasures();
  job->beats_ready = true;
  emit manager_->StartedJob(job);
  const int key = 42;  // the black key between D4 and E4
  const QString in_c = QString::fromStdString(w.note_names_.Spelling(key, 0).Text()) + " 4";
  const QString in_e = QString::fromStdString(w.note_names_.Spelling(key, 4).Text()) + " 4";
  ASSERT_NE(in_c, in_e);
  emit w.Display()->DisplayCoords(0.0, 3.0, key, false, false);
  EXPECT_EQ(f.note_name_label->text(), in_c);
  job->notes_ready = true;
  emit w.Display()->DisplayCoords(0.0, 3.0, key, false, false);
  EXPECT_EQ(f.note_name_label->text(), in_e);

  // Once the job has finished, a mouse move clears the status bar.
  job->started_ms = 0;
  job->finished_ms = 500;
  job->finished = true;
  emit manager_->FinishedJob(job);
  EXPECT_FALSE(w.statusBar()->currentMessage().isEmpty());
  emit w.Display()->DisplayCoords(0.0, 3.0, key, true, false);
  EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());
}
