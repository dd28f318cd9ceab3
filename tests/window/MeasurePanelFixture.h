#pragma once
// A window showing an editable job in measure mode, for the measure panel's tests: the job
// shown as the pipeline shows it, its selection, the window active, the engine's reports
// heard, a run armed and played, keys typed, and the job saved in place and reopened.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <functional>

#include "WindowFixture.h"
#include "common/TimeScale.h"
#include "editor/display/DisplayManager.h"
#include "editor/playback/PlaybackManager.h"
#include "editor/playback/PositionReport.h"
#include "editor/views/PlotsGraphicsView.h"
#include "formats/project/Pvxd.h"
#include "model/tables/FileTypes.h"
#include "model/job/TranscriptionJob.h"
#include "window/forms/MainForm.h"

class MeasurePanel : public WindowFixture {
 protected:
  // A job of `measures` 4/4 measures at 120 bpm (a beat every 0.5 s), shown in the window as
  // the pipeline shows it, editable, in measure mode. The song ends with the closing downbeat,
  // or `song_end` seconds in when that is given (the beat completion closes the last measure
  // after the song's end). The notes, when given, arrive with the beats.
  std::shared_ptr<TranscriptionJob> ShowJob(int measures = 5, double song_end = -1.0,
                                            const std::vector<Note>& notes = {}) {
    MainWindow& w = window_ ? *window_ : MakeWindow();
    w.SetLanguage("English");
    auto job = manager_->CreateJob();
    job->input_filename = root_.filePath("in/song.wav");
    job->start_time = 0.0;
    job->stop_time = song_end >= 0.0 ? song_end : measures * 2.0;
    std::vector<Beat> beats;
    for (int i = 0; i <= measures * 4; ++i) {
      const bool first = i == 0;
      beats.emplace_back(i % 4 + 1, i * 0.5, first ? 4 : Beat::kUnchanged,
                         first ? 4 : Beat::kUnchanged, first ? 120 : Beat::kUnchanged,
                         first ? 0 : Beat::kKeyUnchanged);
    }
    job->beats = beats;
    job->beats_analyzer.UpdateMeasures();
    job->beats_ready = true;
    Spectrogram& s = job->spectrogram;
    s.time_step = 0.01;
    s.Init(0.0, job->stop_time, 4.0);
    s.ComputeLevels();
    job->spectrogram_ready = true;
    job->gui_spectrograms = {&job->spectrogram};
    if (!notes.empty()) job->note_data.SetNotes({}, notes);
    job->notes_ready = true;
    emit manager_->StartedJob(job);
    emit manager_->SpectrogramReady(true, true, &job->spectrogram, job);
    emit manager_->NotesReady(job);
    job->started_ms = 0;
    job->finished_ms = 1000;
    emit manager_->FinishedJob(job);
    EXPECT_TRUE(job->IsEditable());
    w.Form()->editor_tabs->setCurrentWidget(w.Form()->measures_tab);
    return job;
  }

  void Select(int beat_idx) { window_->Display()->plots_manager_.SelectMeasure(beat_idx); }

  // The window shown and active at 1280x800, so that its keys go where a user's go.
  void ShowActive(MainWindow& w) {
    w.resize(1280, 800);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testtime::Ms(5000)));
  }
  // The engine's report of the position heard, in a song of 10 s.
  void HeardAt(qlonglong ms) {
    emit window_->Playback()->PositionChanged(ms, 10000, 1.0);
    QApplication::processEvents();
  }
  // With the playback line on, a run armed at beat `selected` and the song played by Return,
  // as the engine then plays it.
  void ArmAndPlay(MainWindow& w, int selected) {
    w.Display()->show_playback_line_ = true;
    SettlePlayback(w);
    Select(selected);
    QTest::mouseClick(w.Form()->tap_downbeats_button, Qt::LeftButton);
    ASSERT_TRUE(w.Display()->IsTapping());
    Type(Qt::Key_Return);
    SettlePlayback(w);
    w.Playback()->state_ = PlaybackState::Playing;
  }
  // The engine's stop as it reports it: its state once the queued commands have run, then
  // the report, queued as in the window.
  void EngineStops(MainWindow& w) {
    SettlePlayback(w);
    w.Playback()->state_ = PlaybackState::Stopped;
    emit w.Playback()->PlaybackStopped();
    QApplication::processEvents();
  }
  void Type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window_->windowHandle(), key, modifiers);
    QApplication::processEvents();
  }

  // Ten seconds of quiet mono audio, so that a project file can hold the job, and its project
  // file named and there (Save writes in place).
  QString GiveProjectFile(TranscriptionJob& job) {
    job.sample_rate = 44100;
    job.channel_count = 1;
    job.frame_count = static_cast<int32_t>(job.stop_time * job.sample_rate);
    job.duration = job.stop_time;
    job.samples.assign(static_cast<size_t>(job.frame_count), 0);
    job.mono.assign(static_cast<size_t>(job.frame_count), 0.0f);
    const QString path = root_.filePath("song.pvxd");
    QFile(path).open(QIODevice::WriteOnly);
    job.SetOutputPath(EXPORT_PVXD, path);
    return path;
  }

  int Measures(const TranscriptionJob& job) const {
    return static_cast<int>(job.beats_analyzer.measures_.size());
  }

  // Ctrl+S saves the job in place with no message (the boxes closed as they come), and the
  // file reopens with the same beats: the reopened job, or nullptr when it did not open.
  std::shared_ptr<TranscriptionJob> SaveAndReopen(const TranscriptionJob& job,
                                                  const QString& project) {
    Type(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(box_texts_.isEmpty()) << box_texts_.join(" | ").toStdString();
    EXPECT_FALSE(job.has_unsaved_changes);
    auto reopened = manager_->CreateJob();
    Pvxd().Load(project, reopened);
    EXPECT_FALSE(reopened->cancelled);
    if (reopened->cancelled) return nullptr;
    EXPECT_EQ(reopened->beats.size(), job.beats.size());
    for (size_t i = 0; i < std::min(job.beats.size(), reopened->beats.size()); ++i) {
      EXPECT_EQ(reopened->beats[i].number, job.beats[i].number) << "beat " << i;
      EXPECT_DOUBLE_EQ(reopened->beats[i].time, job.beats[i].time) << "beat " << i;
    }
    return reopened;
  }

  // The log entries written since the mark.
  QStringList LogSince(int mark) const { return LogTexts().mid(mark); }
  int Mark() const { return LogTexts().size(); }
};
