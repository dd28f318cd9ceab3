// The window's connections: the job manager's job signals, the editor's reports (tapping,
// wheel zoom, the cursor readout) and the playback engine's thread.
#include <QLabel>
#include <QSlider>
#include <QStatusBar>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "WindowFixture.h"
#include "common/TimeScale.h"
#include "editor/display/DisplayManager.h"
#include "editor/playback/PlaybackManager.h"
#include "model/job/TranscriptionJob.h"
#include "window/forms/MainForm.h"

TEST_F(WindowFixture, AJobFromTheManagerBecomesCurrentAndEditable) {
  MainWindow& w = MakeWindow();
  auto job = manager_->CreateJob();
  job->input_filename = root_.filePath("in/song.wav");
  emit manager_->StartedJob(job);
  EXPECT_EQ(w.current_job_, job);
  EXPECT_EQ(w.Display()->Job(), job);
  EXPECT_TRUE(w.windowTitle().contains("song.wav"));
  EXPECT_FALSE(w.editing_enabled_);
  EXPECT_TRUE(LogTexts().filter("Run job: input_filename=").size() == 1);

  job->started_ms = 1000;
  job->finished_ms = 3500;
  emit manager_->FinishedJob(job);
  EXPECT_TRUE(w.editing_enabled_);
  EXPECT_TRUE(w.Form()->action_save_as->isEnabled());
  EXPECT_EQ(w.statusBar()->currentMessage(), "Finished in 2.5 seconds");

  // Closing the file leaves the editor empty and the title bare.
  EXPECT_TRUE(w.CloseFile());
  EXPECT_EQ(w.current_job_, nullptr);
  EXPECT_EQ(w.Display()->Job(), nullptr);
  EXPECT_EQ(w.windowTitle(), "Partivox");
  EXPECT_FALSE(w.editing_enabled_);
}

TEST_F(WindowFixture, ClosingWithAJobRunningCancelsItWithoutAQuestion) {
  MakeWindow();
  auto job = manager_->CreateJob();
  job->input_filename = root_.filePath("in/song.wav");
  // As a queued job is: its cancellation is announced through the manager.
  QObject::connect(job.get(), &TranscriptionJob::Cancelled, manager_.get(), &JobManager::CancelledJob);
  emit manager_->StartedJob(job);
  job->has_unsaved_changes = true;
  window_.reset();
  EXPECT_TRUE(job->cancelled);
  const QStringList log = LogTexts();
  const int exiting = log.indexOf("Exiting");
  ASSERT_GE(exiting, 0);
  EXPECT_GT(log.indexOf("Cancelled job"), exiting);
  EXPECT_GT(log.indexOf("Closing the current file", exiting), exiting);
}

TEST_F(WindowFixture, TheEditorsReportsReachTheWindow) {
  MainWindow& w = MakeWindow();
  const Ui_MainWindow& f = *w.Form();
  f.tap_downbeats_button->click();
  EXPECT_FALSE(f.tap_downbeats_button->isEnabled());
  EXPECT_TRUE(f.done_tapping_button->isEnabled());
  emit w.Display()->StoppedBeatTapping();
  EXPECT_TRUE(f.tap_downbeats_button->isEnabled());
  EXPECT_FALSE(f.tap_button->isEnabled());
  EXPECT_FALSE(f.cancel_tapping_button->isEnabled());
  EXPECT_FALSE(f.done_tapping_button->isEnabled());

  // Wheel zoom: three page steps whatever the turn, never onto the slider's end.
  struct Case {
    int start_h, start_v, x, y, end_h, end_v;
  };
  for (const Case& c : {Case{0, 190, 0, 120, 0, 199}, Case{0, 199, 0, 120, 0, 199}, Case{50, 20, 0, -1, 50, 0},
                        Case{10, 10, 1, 1, 40, 40}, Case{100, 100, -240, 0, 70, 100}}) {
    f.horizontal_zoom_slider->setValue(c.start_h);
    f.vertical_zoom_slider->setValue(c.start_v);
    emit w.Display()->Zoom(c.x, c.y);
    EXPECT_EQ(f.horizontal_zoom_slider->value(), c.end_h) << c.start_h << " " << c.x;
    EXPECT_EQ(f.vertical_zoom_slider->value(), c.end_v) << c.start_v << " " << c.y;
  }
}

TEST_F(WindowFixture, CursorReadout) {
  MainWindow& w = MakeWindow();
  w.SetLanguage("English");
  const Ui_MainWindow& f = *w.Form();
  emit w.Display()->DisplayCoords(0.0, 12.3456, 48, false, false);
  EXPECT_EQ(f.frequency_label->text(), " 440 Hz");
  EXPECT_EQ(f.note_name_label->text(), "A 4");
  EXPECT_EQ(f.time_label->text(), "12.346 s");
  emit w.Display()->DisplayCoords(0.0, -0.25, 39, false, false);
  EXPECT_EQ(f.frequency_label->text(), "261.6 Hz");
  EXPECT_EQ(f.note_name_label->text(), "C 4");
  EXPECT_EQ(f.time_label->text(), "-0.250 s");
  emit w.Display()->DisplayCoords(27.52, 0.0, 0, false, false);
  EXPECT_EQ(f.frequency_label->text(), "27.5 Hz");
  // Over the keyboard the time label names the key; over the timeline only time shows.
  emit w.Display()->DisplayCoords(100.0, 1.0, 39, false, true);
  EXPECT_EQ(f.time_label->text(), "Piano key 40");
  emit w.Display()->DisplayCoords(100.0, 2.0, 39, true, false);
  EXPECT_TRUE(f.note_name_label->text().isEmpty());
  EXPECT_TRUE(f.frequency_label->text().isEmpty());
  EXPECT_EQ(f.time_label->text(), "2.000 s");
}

TEST_F(WindowFixture, PlaybackCommandsRunOnThePlaybackThreadInOrder) {
  MainWindow& w = MakeWindow();
  // Where the first and the last command ran, noted on the playback thread under a lock:
  // the last one noted, the commands before it have run too. The notes are held by the
  // queued calls as well: the connections stay with the window after this body, and a call
  // still queued then (the wait below timed out, say) must find them.
  struct Noted {
    std::mutex lock;
    std::condition_variable noted;
    std::vector<std::pair<const char*, QThread*>> ran;
  };
  const auto notes = std::make_shared<Noted>();
  auto note = [notes](const char* command) {
    return [notes, command]() {
      std::lock_guard<std::mutex> hold(notes->lock);
      notes->ran.emplace_back(command, QThread::currentThread());
      notes->noted.notify_all();
    };
  };
  QObject::connect(&w, &MainWindow::Stop, w.Playback(), note("stop"), Qt::QueuedConnection);
  QObject::connect(&w, &MainWindow::Play, w.Playback(), note("play"), Qt::QueuedConnection);
  emit w.SetPlaybackJob(nullptr);
  emit w.Stop();
  emit w.TogglePause();
  emit w.Play(0.0, 1.0);  // no job: nothing plays, nothing is said
  std::unique_lock<std::mutex> hold(notes->lock);
  const auto& ran = notes->ran;
  ASSERT_TRUE(notes->noted.wait_for(hold, std::chrono::milliseconds(testtime::Ms(60000)), [&] { return ran.size() == 2; }));
  EXPECT_STREQ(ran[0].first, "stop");
  EXPECT_STREQ(ran[1].first, "play");
  EXPECT_EQ(ran[0].second, w.PlaybackThread());
  EXPECT_EQ(ran[1].second, w.PlaybackThread());
  EXPECT_EQ(w.Playback()->state_, PlaybackState::Stopped);
}
