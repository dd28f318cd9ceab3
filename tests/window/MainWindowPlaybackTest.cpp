// The playback commands: which section each region plays, the play switches each command
// sets, the play/stop toggle, pause, stop, loop, volumes and the speed slider.
#include <QSignalSpy>
#include <QStatusBar>

#include "EditableJobFixture.h"
#include "editor/playback/PlaybackManager.h"
#include "model/settings/Preferences.h"

namespace {

// The section of the newest Play signal.
std::pair<double, double> LastSection(const QSignalSpy& spy) {
  const QList<QVariant>& args = spy.last();
  return {args.at(0).toDouble(), args.at(1).toDouble()};
}

}  // namespace

TEST_F(EditableJobFixture, EachRegionPlaysItsSection) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowJob(w, {{40, 1.0, 0.9f}}, {}, 60.0);
  const Ui_MainWindow& f = *w.Form();
  QSignalSpy play(&w, &MainWindow::Play);
  w.Display()->CenterOnTime(20.0);
  QApplication::processEvents();
  double left = 0.0, right = 0.0;
  {
    VisibleBounds visible;
    w.Display()->VisibleSceneRect(visible);
    left = w.Display()->plots_manager_.XToTime(visible.left);
    right = w.Display()->plots_manager_.XToTime(visible.right);
  }
  ASSERT_GT(left, 1.0);
  ASSERT_LT(right, 59.0);

  // Here to end: from the left edge of the view to the job's end.
  f.play_audio_button->click();
  ASSERT_EQ(play.size(), 1);
  EXPECT_NEAR(LastSection(play).first, left, 1e-6);
  EXPECT_EQ(LastSection(play).second, 60.0);

  // Start to end: the job's processed range, whatever the view shows.
  job->start_time = 30.0;
  PressShortcut(w, f.action_select_play_start_to_end->shortcut());
  EXPECT_EQ(f.playback_region_combobox->currentIndex(), 1);
  EXPECT_EQ(play.size(), 1);
  f.play_notes_button->click();
  EXPECT_EQ(LastSection(play), std::make_pair(30.0, 60.0));

  // Selection: the boxes' bounding time range, the gap included, cut at the job's end.
  PressShortcut(w, f.action_select_play_selection->shortcut());
  DragBox(w, left + 1.0, 40, left + 2.0, 42);
  DragBox(w, left + 4.0, 40, left + 5.5, 42, Qt::ControlModifier);
  f.play_notes_and_audio_button->click();
  EXPECT_NEAR(LastSection(play).first, left + 1.0, 0.02);
  EXPECT_NEAR(LastSection(play).second, left + 5.5, 0.02);
  // Without a box the visible window plays, short of the scroll bar.
  w.Display()->plots_manager_.ClearSelection();
  f.play_audio_button->click();
  EXPECT_NEAR(LastSection(play).first, left, 1e-6);
  EXPECT_LT(LastSection(play).second, right);
  EXPECT_GT(LastSection(play).second, right - 1.0);
}

TEST_F(EditableJobFixture, PlayCommandsSetTheSwitchesAndTheToggleReusesThem) {
  MainWindow& w = MakeTextedWindow();
  const Ui_MainWindow& f = *w.Form();
  PlaybackManager& playback = *w.Playback();
  QSignalSpy play(&w, &MainWindow::Play);
  QSignalSpy stop(&w, &MainWindow::Stop);
  QSignalSpy pause(&w, &MainWindow::TogglePause);

  // Without a job nothing plays or logs, but the switches are set.
  PressShortcut(w, f.action_play_notes->shortcut());
  EXPECT_FALSE(playback.play_audio_);
  EXPECT_TRUE(playback.play_notes_);
  EXPECT_EQ(play.size(), 0);
  EXPECT_FALSE(LogTexts().contains("Play audio"));

  auto job = ShowJob(w, {{40, 1.0, 0.9f}});
  PressShortcut(w, f.action_play_stop->shortcut());
  ASSERT_EQ(play.size(), 1);
  const QStringList log = LogTexts();
  EXPECT_TRUE(log.contains("Play/Stop shortcut"));
  EXPECT_TRUE(log.contains("Play audio"));
  EXPECT_EQ(log.filter(QRegularExpression("^Playing section: start=[0-9.e-]+, stop_time=10, loop=0, "
                                          "audio=0, notes=1$")).size(), 1);

  struct Case {
    QAction* action;
    bool audio, notes;
  };
  for (const Case& c : {Case{f.action_play_song, true, false}, Case{f.action_play_song_and_notes, true, true},
                        Case{f.action_play_notes, false, true}}) {
    c.action->trigger();
    EXPECT_EQ(playback.play_audio_, c.audio);
    EXPECT_EQ(playback.play_notes_, c.notes);
  }

  // While playing the toggle stops; while paused it plays the section anew.
  SettlePlayback(w);
  playback.state_ = PlaybackState::Playing;
  const int plays = play.size();
  f.action_play_stop->trigger();
  EXPECT_EQ(stop.size(), 1);
  EXPECT_EQ(play.size(), plays);
  playback.state_ = PlaybackState::Paused;
  f.action_play_stop->trigger();
  EXPECT_EQ(play.size(), plays + 1);
  SettlePlayback(w);
  playback.state_ = PlaybackState::Stopped;

  PressShortcut(w, f.action_pause_resume->shortcut());
  f.stop_button->click();
  f.done_tapping_button->setEnabled(true);
  f.done_tapping_button->click();
  EXPECT_EQ(pause.size(), 1);
  EXPECT_EQ(stop.size(), 3);
  EXPECT_EQ(LogTexts().filter("Pause button").size(), 1);
  EXPECT_EQ(LogTexts().filter("Stop button").size(), 2);

  // A cancelled job plays nothing.
  job->cancelled = true;
  f.play_audio_button->click();
  EXPECT_EQ(play.size(), plays + 1);
}

TEST_F(EditableJobFixture, LoopVolumesSpeedAndTheJumpsReachPlayback) {
  MainWindow& w = MakeTextedWindow();
  const Ui_MainWindow& f = *w.Form();
  PlaybackManager& playback = *w.Playback();

  PressShortcut(w, f.action_toggle_loop->shortcut());
  EXPECT_TRUE(f.loop_checkbox->isChecked());
  EXPECT_TRUE(playback.loop_);
  f.action_toggle_loop->trigger();
  EXPECT_FALSE(playback.loop_);

  f.volumeSlider->setSliderDown(true);
  f.volumeSlider->setValue(0);
  f.volumeSlider->setSliderDown(false);
  f.note_volume_slider->setSliderDown(true);
  f.note_volume_slider->setValue(100);
  f.note_volume_slider->setSliderDown(false);
  EXPECT_EQ(playback.audio_volume_, 0.0);
  EXPECT_EQ(playback.note_volume_, 1.0);
  EXPECT_TRUE(LogTexts().contains("Music Volume: value=0"));
  EXPECT_TRUE(LogTexts().contains("Note Volume: value=100"));

  // The speed only slows down: a tenth at the slow end.
  QSlider* speed = f.playback_speed_slider;
  ASSERT_EQ(speed->value(), 100);
  speed->setSliderDown(true);
  speed->setValue(50);
  speed->setSliderDown(false);
  EXPECT_NEAR(playback.playback_rate_, 0.545455, 1e-6);
  EXPECT_TRUE(w.statusBar()->currentMessage().endsWith(" = 54.5455%")) << w.statusBar()->currentMessage().toStdString();
  EXPECT_TRUE(LogTexts().contains("Playback slider pressed: rate=1"));
  EXPECT_TRUE(LogTexts().contains("Playback slider released: rate=0.5"));
  for (auto [value, shown] : {std::pair<int, const char*>{1, " = 10%"}, {2, " = 10.9091%"}, {100, " = 100%"}}) {
    speed->setValue(value);
    EXPECT_TRUE(w.statusBar()->currentMessage().endsWith(shown)) << value;
  }
  EXPECT_DOUBLE_EQ(playback.playback_rate_, 1.0);

  // Home and End without a job do nothing; with one they centre the view on the song's ends.
  f.action_scroll_to_end->trigger();
  ShowJob(w, {{40, 1.0, 0.9f}}, {}, 60.0);
  f.action_scroll_to_end->trigger();
  QApplication::processEvents();
  VisibleBounds visible;
  w.Display()->VisibleSceneRect(visible);
  EXPECT_GT(w.Display()->plots_manager_.XToTime(visible.right), 55.0);
  f.action_scroll_to_start->trigger();
  QApplication::processEvents();
  w.Display()->VisibleSceneRect(visible);
  EXPECT_LT(w.Display()->plots_manager_.XToTime(visible.left), 5.0);
}
