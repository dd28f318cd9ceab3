// The measure panel on a shown, editable job: what it shows for the selected beat, the measure
// buttons and value controls as undo steps, the measure numbering, and downbeat tapping.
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

namespace {

class MeasurePanel : public WindowFixture {
 protected:
  // A job of `measures` 4/4 measures at 120 bpm (a beat every 0.5 s), shown in the window as
  // the pipeline shows it, editable, in measure mode. The song ends with the closing downbeat,
  // or `song_end` seconds in when that is given (the beat completion closes the last measure
  // after the song's end).
  std::shared_ptr<TranscriptionJob> ShowJob(int measures = 5, double song_end = -1.0) {
    MainWindow& w = window_ ? *window_ : MakeWindow();
    w.SetLanguage("English");
    auto job = manager_->CreateJob();
    job->input_filename = root_.filePath("in/song.wav");
    job->start_time = 0.0;
    job->stop_time = song_end >= 0.0 ? song_end : measures * 2.0;
    std::vector<Beat> beats;
    for (int i = 0; i <= measures * 4; ++i) {
      const bool first = i == 0;
      beats.emplace_back(i % 4 + 1, i * 0.5, first ? 4 : Beat::kUnchanged, first ? 4 : Beat::kUnchanged,
                         first ? 120 : Beat::kUnchanged, first ? 0 : Beat::kKeyUnchanged);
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

  int Measures(const TranscriptionJob& job) const { return static_cast<int>(job.beats_analyzer.measures_.size()); }

  // Ctrl+S saves the job in place with no message (the boxes closed as they come), and the
  // file reopens with the same beats: the reopened job, or nullptr when it did not open.
  std::shared_ptr<TranscriptionJob> SaveAndReopen(const TranscriptionJob& job, const QString& project) {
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

}  // namespace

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

TEST_F(MeasurePanel, MeasureButtonsAreOneUndoStepEach) {
  MainWindow& w = MakeWindow();
  auto job = ShowJob(5);
  const Ui_MainWindow& f = *w.Form();
  const std::vector<Beat> before = job->beats;

  Select(8);  // measure index 2
  int mark = Mark();
  f.beat_add_button->click();
  EXPECT_EQ(Measures(*job), 6);
  EXPECT_EQ(LogSince(mark), (QStringList{"Add measure", "Doubling measure_idx=2, all_following=0, last beat at 10",
                                         "Do/Redo DOUBLE_MEASURES"}));
  job->actions.Undo();
  EXPECT_EQ(job->beats.size(), before.size());
  EXPECT_EQ(Measures(*job), 5);

  // Doubling stops at the next change of time signature (3/4 from measure index 4 on).
  job->beats[16].time_signature_top = 3;
  job->beats_analyzer.UpdateMeasures();
  Select(8);
  f.beat_double_button->click();
  EXPECT_EQ(Measures(*job), 7);
  job->actions.Undo();

  // Remove the last measure; halving it records nothing.
  Select(16);
  mark = Mark();
  f.beat_halve_button->click();
  EXPECT_EQ(LogSince(mark), QStringList{"Halve measures"});
  f.beat_remove_button->click();
  EXPECT_EQ(LogSince(mark).mid(1), (QStringList{"Remove measure", "Deleting measure_idx=4", "Do/Redo DELETE_MEASURE"}));
  EXPECT_EQ(Measures(*job), 4);
  job->actions.Undo();
  EXPECT_EQ(Measures(*job), 5);

  // Halve from the first measure of five in 4/4: an even run, 0..3, becomes two measures.
  job->beats[16].time_signature_top = Beat::kUnchanged;
  job->beats_analyzer.UpdateMeasures();
  Select(0);
  f.beat_halve_button->click();
  EXPECT_EQ(Measures(*job), 3);
  EXPECT_EQ(LogTexts().filter("Halving: measure_idx=0, last beat at 10").size(), 1);

  // Out of range: nothing at all.
  mark = Mark();
  w.DeleteMeasure(-1);
  w.DeleteMeasure(Measures(*job));
  w.HalveMeasures(Measures(*job) - 1);
  EXPECT_TRUE(LogSince(mark).isEmpty());
}

TEST_F(MeasurePanel, APendingEditIsCommittedFirstAndUndoneSeparately) {
  MainWindow& w = MakeWindow();
  auto job = ShowJob(5);
  Select(8);
  // A beat-move gesture still pending: the measure command records it first.
  DisplayManager& d = *w.Display();
  const double moved_time = job->beats[5].time + 0.1;
  auto move = job->MakeAction(BEAT_MOVE);
  BeatMoveParams params;
  params.beat_idx = 5;
  params.beat_idxs = {5};
  params.time = moved_time;
  params.earlier_anchor = job->beats[4].time;
  params.later_anchor = job->beats[6].time;
  move->beat_moves.push_back(params);
  d.pending_beat_move_ = move;
  w.Form()->beat_add_button->click();
  EXPECT_EQ(Measures(*job), 6);
  job->actions.Undo();  // only the doubling
  EXPECT_EQ(Measures(*job), 5);
  EXPECT_NEAR(job->beats[5].time, moved_time, 1e-9);
}

TEST_F(MeasurePanel, GuardsAndShifts) {
  MainWindow& w = MakeWindow();
  const Ui_MainWindow& f = *w.Form();
  int mark = Mark();
  f.beat_add_button->click();
  f.shift_beats_left_button->click();
  f.beat_measure_spinbox->setValue(7);
  EXPECT_TRUE(LogSince(mark).isEmpty());

  auto job = ShowJob(5);
  Select(-1);  // nothing selected: the shifts still act, the measure buttons do not
  mark = Mark();
  f.beat_add_button->click();
  f.shift_beats_right_button->click();
  f.shift_beats_left_button->click();
  EXPECT_EQ(LogSince(mark), (QStringList{"Shift beats right", "Do/Redo SHIFT_BEATS", "Shift beats left",
                                         "Do/Redo SHIFT_BEATS"}));

  // A job that is not editable yet is left alone.
  job->closed = true;
  Select(4);
  mark = Mark();
  f.shift_beats_left_button->click();
  f.beat_tempo_spinbox->setValue(90);
  EXPECT_TRUE(LogSince(mark).filter("Shift").isEmpty());
  EXPECT_TRUE(LogSince(mark).filter("Tempo").isEmpty());
}

TEST_F(MeasurePanel, TheMeasureNumberIsAnOffsetOutsideTheUndoHistory) {
  MainWindow& w = MakeWindow();
  auto job = ShowJob(6);
  const Ui_MainWindow& f = *w.Form();
  Select(16);  // measure index 4
  job->SetHasUnsavedChanges(false, true);
  int mark = Mark();
  f.beat_measure_spinbox->setValue(1);
  EXPECT_EQ(job->measure_display_offset, -4);
  EXPECT_EQ(LogSince(mark), QStringList{"measure_display_offset_=-4"});
  EXPECT_TRUE(job->has_unsaved_changes);
  Select(0);
  EXPECT_EQ(f.beat_measure_spinbox->value(), -3);
  // Typing goes through every value; none is an undo step.
  mark = Mark();
  f.beat_measure_spinbox->setValue(10);
  EXPECT_EQ(job->measure_display_offset, 9);
  Select(4);
  EXPECT_EQ(f.beat_measure_spinbox->value(), 11);
  EXPECT_TRUE(LogSince(mark).filter("Do/Redo").isEmpty());

  // Without a selected beat nothing changes.
  Select(-1);
  f.beat_measure_spinbox->setValue(3);
  EXPECT_EQ(job->measure_display_offset, 9);
}

TEST_F(MeasurePanel, KeyTempoAndTimeSignatureEdits) {
  MainWindow& w = MakeWindow();
  auto job = ShowJob(5);
  const Ui_MainWindow& f = *w.Form();
  Select(8);  // the downbeat of measure index 2, beat index 8
  int mark = Mark();
  f.beat_tempo_spinbox->setValue(90);
  EXPECT_EQ(LogSince(mark), (QStringList{"Tempo changed: value=90", "Do/Redo TEMPO"}));
  EXPECT_EQ(job->beats[8].tempo, 90);
  EXPECT_EQ(job->beats_analyzer.TempoOfBeat(&job->beats[16]), 90);

  mark = Mark();
  f.beat_key_combobox->setCurrentIndex(10);
  EXPECT_EQ(LogSince(mark), (QStringList{"Key signature changed: index=10", "Do/Redo KEY_SIGNATURE"}));
  EXPECT_EQ(job->beats[8].key_signature, -3);

  mark = Mark();
  f.beat_time_top_spinbox->setValue(3);
  EXPECT_EQ(LogSince(mark), (QStringList{"Time signature top changed: value=3 beat=8", "Do/Redo TIME_SIGNATURE_TOP"}));
  EXPECT_EQ(job->beats[8].time_signature_top, 3);

  // The time-signature edit redrew the beats; the selection is still beat 8.
  Select(8);
  mark = Mark();
  f.beat_time_bottom_combobox->setCurrentIndex(3);
  EXPECT_EQ(LogSince(mark),
            (QStringList{"Time signature bottom changed: index=3 value=8 beat=8", "Do/Redo TIME_SIGNATURE_BOTTOM"}));
  EXPECT_EQ(job->beats[8].time_signature_bottom, 8);

  // Each was one step: four undos bring the beats back.
  for (int i = 0; i < 4; ++i) job->actions.Undo();
  EXPECT_EQ(job->beats[8].tempo, Beat::kUnchanged);
  EXPECT_EQ(job->beats[8].key_signature, Beat::kKeyUnchanged);
  EXPECT_EQ(job->beats[8].time_signature_top, Beat::kUnchanged);
  EXPECT_EQ(job->beats[8].time_signature_bottom, Beat::kUnchanged);
}

TEST_F(MeasurePanel, TappingButtonsAndThePlayFromTheSelectedBeat) {
  MainWindow& w = MakeWindow();
  const Ui_MainWindow& f = *w.Form();
  QSignalSpy plays(&w, &MainWindow::Play);
  QSignalSpy stops(&w, &MainWindow::Stop);

  // Without a job the tapping set shows but Tap does nothing; Cancel brings the idle set back.
  f.tap_downbeats_button->click();
  EXPECT_TRUE(f.tap_button->isEnabled());
  f.tap_button->click();
  EXPECT_TRUE(plays.isEmpty());
  f.cancel_tapping_button->click();
  EXPECT_TRUE(f.tap_downbeats_button->isEnabled());
  EXPECT_FALSE(f.cancel_tapping_button->isEnabled());
  EXPECT_TRUE(stops.isEmpty());

  auto job = ShowJob(5);
  DisplayManager& d = *w.Display();
  PlaybackManager& playback = *w.Playback();
  d.show_playback_line_ = true;
  SettlePlayback(w);
  Select(8);
  f.tap_downbeats_button->click();
  ASSERT_TRUE(d.IsTapping());
  playback.play_notes_ = true;
  playback.play_audio_ = false;
  // "Return" while stopped (or paused): the song from the selected beat to the end, without
  // the piano.
  playback.state_ = PlaybackState::Paused;
  w.Form()->action_tap_downbeat->trigger();
  ASSERT_EQ(plays.size(), 1);
  EXPECT_DOUBLE_EQ(plays[0][0].toDouble(), 4.0);
  EXPECT_DOUBLE_EQ(plays[0][1].toDouble(), 10.0);
  EXPECT_TRUE(playback.play_audio_);
  EXPECT_FALSE(playback.play_notes_);

  // While the song plays each tap closes a measure at the playback position.
  SettlePlayback(w);
  playback.state_ = PlaybackState::Playing;
  d.OnPlaybackPosition(6200, 10000, 1.0);
  f.tap_button->click();
  EXPECT_EQ(plays.size(), 1);
  // Done stops the playback; the stop records the run and the buttons go idle.
  const int mark = Mark();
  f.done_tapping_button->click();
  EXPECT_EQ(stops.size(), 1);
  EXPECT_EQ(LogSince(mark), QStringList{"Stop button"});
  playback.state_ = PlaybackState::Stopped;
  d.OnPlaybackStopped();
  EXPECT_FALSE(d.IsTapping());
  EXPECT_TRUE(f.tap_downbeats_button->isEnabled());
  EXPECT_FALSE(f.tap_button->isEnabled());
  // The beats to 4.0 s, the tapped measure to 6.2 s, a measure from there to the song's
  // downbeat at 8.0 s, and the song's own beats from there.
  ASSERT_EQ(job->beats.size(), 21u);
  EXPECT_DOUBLE_EQ(job->beats[12].time, 6.2);
  EXPECT_DOUBLE_EQ(job->beats[16].time, 8.0);
  EXPECT_DOUBLE_EQ(job->beats.back().time, 10.0);
  job->actions.Undo();
  EXPECT_DOUBLE_EQ(job->beats[12].time, 6.0);

  // "Esc" drops an armed run unrecorded and stops; with nothing pending only the idle set.
  Select(8);
  f.tap_downbeats_button->click();
  ASSERT_TRUE(d.IsTapping());
  w.Form()->action_cancel->trigger();
  EXPECT_FALSE(d.IsTapping());
  EXPECT_EQ(stops.size(), 2);
  EXPECT_TRUE(f.tap_downbeats_button->isEnabled());
  w.Form()->action_cancel->trigger();
  EXPECT_EQ(stops.size(), 2);

  // A measure command while armed drops the run and returns the buttons to idle.
  f.tap_downbeats_button->click();
  ASSERT_TRUE(d.IsTapping());
  f.beat_add_button->click();
  EXPECT_FALSE(d.IsTapping());
  EXPECT_TRUE(f.tap_downbeats_button->isEnabled());
  EXPECT_EQ(Measures(*job), 6);
}

// A run armed while the song is paused: the first tap plays the song again from the selected
// beat, and the stop report of the paused output that this replaces ends nothing. Pausing
// after taps and tapping again goes on from the pause.
TEST_F(MeasurePanel, TapsAfterAPauseCount) {
  MainWindow& w = MakeWindow();
  const Ui_MainWindow& f = *w.Form();
  QSignalSpy plays(&w, &MainWindow::Play);
  QSignalSpy resumes(&w, &MainWindow::TogglePause);
  auto job = ShowJob(5);
  DisplayManager& d = *w.Display();
  PlaybackManager& playback = *w.Playback();
  d.show_playback_line_ = true;
  SettlePlayback(w);  // the engine has the job before the test gives it a state
  playback.state_ = PlaybackState::Paused;
  Select(8);
  f.tap_downbeats_button->click();
  ASSERT_TRUE(d.IsTapping());
  f.tap_button->click();
  ASSERT_EQ(plays.size(), 1);
  EXPECT_DOUBLE_EQ(plays[0][0].toDouble(), 4.0);
  SettlePlayback(w);
  // What the engine reports as it replaces the paused output, queued as in the window.
  emit playback.PlaybackStopped();
  QApplication::processEvents();
  EXPECT_TRUE(d.IsTapping());
  EXPECT_FALSE(f.tap_downbeats_button->isEnabled());

  playback.state_ = PlaybackState::Playing;
  d.OnPlaybackPosition(6000, 10000, 1.0);
  f.tap_button->click();
  EXPECT_EQ(d.tap_count_, 1);
  // Paused after a tap: the next press resumes, and the taps after it count. The engine's
  // thread answers the resume itself.
  playback.state_ = PlaybackState::Paused;
  d.OnPlaybackPaused();
  f.tap_button->click();
  EXPECT_EQ(plays.size(), 1);
  EXPECT_EQ(resumes.size(), 1);
  SettlePlayback(w);
  ASSERT_EQ(playback.state_, PlaybackState::Playing);
  d.OnPlaybackPosition(7800, 10000, 1.0);
  f.tap_button->click();
  EXPECT_EQ(d.tap_count_, 2);

  f.done_tapping_button->click();
  playback.state_ = PlaybackState::Stopped;
  emit playback.PlaybackStopped();
  QApplication::processEvents();
  EXPECT_FALSE(d.IsTapping());
  EXPECT_TRUE(f.tap_downbeats_button->isEnabled());
  // Two tapped measures (4.0 to 6.0 to 7.8 s), joined to the song's downbeat at 10.0 s.
  EXPECT_NEAR(job->beats[12].time, 6.0, 1e-6);
  EXPECT_NEAR(job->beats[16].time, 7.8, 1e-6);
  EXPECT_DOUBLE_EQ(job->beats.back().time, 10.0);
}

// A run armed while the song plays starts at the measure under the playback line, however
// far back the selected measure is: the beats before that measure stay, only the measures
// from there to the taps are re-divided, and undo takes the whole run back. Clicks and keys
// go through the window; the engine's reports are sent as it sends them.
TEST_F(MeasurePanel, ARunArmedDuringPlayStartsAtTheMeasureUnderThePlaybackLine) {
  MainWindow& w = MakeWindow();
  auto job = ShowJob(5);  // downbeats every 2 s, from 0 to 10 s
  ASSERT_NO_FATAL_FAILURE(ShowActive(w));
  const Ui_MainWindow& f = *w.Form();
  DisplayManager& d = *w.Display();
  PlaybackManager& playback = *w.Playback();
  d.show_playback_line_ = true;
  SettlePlayback(w);
  Select(0);  // measure 1, as measure mode first selects it
  const std::vector<Beat> before = job->beats;

  // The song plays from the start; the run is armed in measure 3 (4 to 6 s).
  playback.state_ = PlaybackState::Playing;
  HeardAt(5000);
  QTest::mouseClick(f.tap_downbeats_button, Qt::LeftButton);
  ASSERT_TRUE(d.IsTapping());
  HeardAt(6200);
  Type(Qt::Key_Return);
  HeardAt(8100);
  Type(Qt::Key_Return);
  ASSERT_EQ(d.tap_count_, 2);
  QSignalSpy stops(&w, &MainWindow::Stop);
  Type(Qt::Key_Space);
  ASSERT_EQ(stops.size(), 1);
  SettlePlayback(w);
  playback.state_ = PlaybackState::Stopped;
  emit playback.PlaybackStopped();
  QApplication::processEvents();
  ASSERT_FALSE(d.IsTapping());

  // The beats to 4.0 s as they were, the two tapped measures, then the song's downbeat at
  // 10 s reached by one rebuilt measure.
  ASSERT_EQ(job->beats.size(), 21u);
  for (size_t i = 0; i <= 8; ++i) EXPECT_DOUBLE_EQ(job->beats[i].time, before[i].time) << "beat " << i;
  const double tolerance = 0.3;  // the line moves on between a report and the key
  EXPECT_NEAR(job->beats[12].time, 6.2, tolerance);
  EXPECT_NEAR(job->beats[16].time, 8.1, tolerance);
  EXPECT_NEAR(job->beats[10].time - job->beats[9].time, (job->beats[12].time - 4.0) / 4, 1e-9);
  EXPECT_DOUBLE_EQ(job->beats.back().time, 10.0);

  // One undo step takes the whole run back.
  Type(Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(job->beats.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_DOUBLE_EQ(job->beats[i].time, before[i].time) << "beat " << i;
}

// Armed while the song plays and then paused before any tap, the run still starts at the
// measure it was armed in: the next Return plays the song from that measure's downbeat.
TEST_F(MeasurePanel, ARunArmedDuringPlayAndPausedPlaysFromItsOwnMeasure) {
  MainWindow& w = MakeWindow();
  auto job = ShowJob(5);
  const Ui_MainWindow& f = *w.Form();
  DisplayManager& d = *w.Display();
  PlaybackManager& playback = *w.Playback();
  QSignalSpy plays(&w, &MainWindow::Play);
  d.show_playback_line_ = true;
  SettlePlayback(w);
  Select(0);
  playback.state_ = PlaybackState::Playing;
  HeardAt(7300);
  f.tap_downbeats_button->click();
  ASSERT_TRUE(d.IsTapping());
  SettlePlayback(w);
  playback.state_ = PlaybackState::Paused;
  d.OnPlaybackPaused();
  f.action_tap_downbeat->trigger();
  ASSERT_EQ(plays.size(), 1);
  EXPECT_DOUBLE_EQ(plays[0][0].toDouble(), 6.0);
}

// A run armed while the song is paused, at a downbeat or at a beat inside a measure, with the
// song started again by any of its keys: the run stays armed through the engine's stop of the
// paused output that a play replaces. Return, or any play from the run's own start, plays
// from the downbeat of the selected beat's measure, and the first tap closes the measure from
// there; a song started elsewhere (R resumes the pause, Space and the play keys play the view)
// has its first tap start the run at the measure that tap closes, the beats before it staying.
// Every measure then holds the beats of its time signature, the project saves and reopens
// with the same beats, and one undo takes the whole run back.
TEST_F(MeasurePanel, APausedRunFromAnyBeatAndAnyStartKeySavesReopensAndUndoes) {
  struct Case {
    const char* name;
    int selected;         // beat index: a downbeat every 4 beats, a beat every 0.5 s
    Qt::Key region;       // what a play covers: D from the view's edge, A from the start
    std::function<void(MainWindow&)> start_the_song;
    bool resumes;         // the engine is asked to resume, else to play
    double played_from;   // where the play starts; negative: the view's edge, not checked
    double taps[2];       // seconds heard at each Return
    double run_start;     // seconds
  };
  auto key = [this](Qt::Key k) { return [this, k](MainWindow&) { Type(k); }; };
  auto play_button = [](MainWindow& w) { QTest::mouseClick(w.Form()->play_audio_button, Qt::LeftButton); };
  const Case cases[] = {
      {"Return at a downbeat", 4, Qt::Key_D, key(Qt::Key_Return), false, 2.0, {5.7, 7.9}, 2.0},
      {"Return inside a measure", 6, Qt::Key_D, key(Qt::Key_Return), false, 2.0, {5.7, 7.9}, 2.0},
      {"R at a downbeat", 4, Qt::Key_D, key(Qt::Key_R), true, -1.0, {5.7, 7.9}, 4.0},
      {"R inside a measure", 6, Qt::Key_D, key(Qt::Key_R), true, -1.0, {5.7, 7.9}, 4.0},
      {"Space at a downbeat", 4, Qt::Key_D, key(Qt::Key_Space), false, -1.0, {5.7, 7.9}, 4.0},
      {"Space inside a measure", 6, Qt::Key_D, key(Qt::Key_Space), false, -1.0, {5.7, 7.9}, 4.0},
      {"the play button at a downbeat", 4, Qt::Key_D, play_button, false, -1.0, {5.7, 7.9}, 4.0},
      {"the play button inside a measure", 6, Qt::Key_D, play_button, false, -1.0, {5.7, 7.9}, 4.0},
      {"Q at a downbeat", 4, Qt::Key_D, key(Qt::Key_Q), false, -1.0, {5.7, 7.9}, 4.0},
      {"Q inside a measure", 6, Qt::Key_D, key(Qt::Key_Q), false, -1.0, {5.7, 7.9}, 4.0},
      {"Space from the run's start", 2, Qt::Key_A, key(Qt::Key_Space), false, 0.0, {2.7, 4.6}, 0.0},
      {"the play button from the run's start", 0, Qt::Key_A, play_button, false, 0.0, {2.7, 4.6}, 0.0},
  };
  CloseBoxesAsTheyCome();
  // A lambda, so that a case that fails its assertions still lets the next one run.
  auto run = [&](const Case& c) {
    window_.reset();
    box_texts_.clear();
    MainWindow& w = MakeWindow();
    auto job = ShowJob(5);  // downbeats every 2 s, from 0 to 10 s
    const QString project = GiveProjectFile(*job);
    ASSERT_NO_FATAL_FAILURE(ShowActive(w));
    DisplayManager& d = *w.Display();
    PlaybackManager& playback = *w.Playback();
    QSignalSpy plays(&w, &MainWindow::Play);
    QSignalSpy resumes(&w, &MainWindow::TogglePause);
    d.show_playback_line_ = true;
    SettlePlayback(w);
    Type(c.region);
    Select(c.selected);
    const std::vector<Beat> before = job->beats;

    // Paused in measure 3 (4 to 6 s), armed, and the song started again.
    playback.state_ = PlaybackState::Paused;
    d.OnPlaybackPaused();
    QTest::mouseClick(w.Form()->tap_downbeats_button, Qt::LeftButton);
    ASSERT_TRUE(d.IsTapping());
    c.start_the_song(w);
    ASSERT_EQ(resumes.size(), c.resumes ? 1 : 0);
    ASSERT_EQ(plays.size(), c.resumes ? 0 : 1);
    if (c.played_from >= 0.0) {
      EXPECT_DOUBLE_EQ(plays[0][0].toDouble(), c.played_from);
    }
    SettlePlayback(w);
    // A play stops the paused output first, and the engine reports that stop; a resume
    // reports none.
    if (!c.resumes) emit playback.PlaybackStopped();
    QApplication::processEvents();
    ASSERT_TRUE(d.IsTapping());
    ASSERT_FALSE(w.Form()->tap_downbeats_button->isEnabled());
    playback.state_ = PlaybackState::Playing;
    HeardAt(static_cast<qlonglong>(c.taps[0] * 1000));
    Type(Qt::Key_Return);
    HeardAt(static_cast<qlonglong>(c.taps[1] * 1000));
    Type(Qt::Key_Return);
    ASSERT_EQ(d.tap_count_, 2);
    Type(Qt::Key_Space);
    SettlePlayback(w);
    playback.state_ = PlaybackState::Stopped;
    emit playback.PlaybackStopped();
    QApplication::processEvents();
    ASSERT_FALSE(d.IsTapping());

    // The beats to the run's start as they were; the first tapped measure runs from there to
    // the first tap in even beats; the song's downbeat at 10 s stays.
    const size_t start = static_cast<size_t>(c.run_start / 0.5 + 0.5);
    for (size_t i = 0; i <= start; ++i) EXPECT_DOUBLE_EQ(job->beats[i].time, before[i].time) << "beat " << i;
    const double tolerance = 0.3;  // the line moves on between a report and the key
    ASSERT_GT(job->beats.size(), start + 8);
    EXPECT_EQ(job->beats[start + 4].number, 1);
    EXPECT_NEAR(job->beats[start + 4].time, c.taps[0], tolerance);
    EXPECT_NEAR(job->beats[start + 8].time, c.taps[1], tolerance);
    EXPECT_NEAR(job->beats[start + 1].time - c.run_start, (job->beats[start + 4].time - c.run_start) / 4, 1e-9);
    EXPECT_DOUBLE_EQ(job->beats.back().time, 10.0);
    // What the score is written from: no measure longer or shorter than its time signature.
    const BeatsAnalyzer& measures = job->beats_analyzer;
    for (size_t m = 0; m + 1 < measures.measure_starts_.size(); ++m) {
      const auto signature = measures.measure_time_signatures_[m];
      EXPECT_DOUBLE_EQ(measures.measure_starts_[m + 1] - measures.measure_starts_[m],
                       4.0 * signature.first / signature.second)
          << "measure " << m + 1;
    }

    // Saved in place over an empty file: only this save can make it open.
    ASSERT_NE(SaveAndReopen(*job, project), nullptr);

    Type(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(job->beats.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_DOUBLE_EQ(job->beats[i].time, before[i].time) << "beat " << i;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(c);
  }
}

// Every time signature the panel's arrow keys step to from 4/4, on the first measure or a
// later one, and the measures doubled, in a song whose last measure closes after its end, as
// the beat completion leaves it: each step is an edit of the beats, a new time signature
// leaves the last measure starting within the song, and Ctrl+S saves a project that reopens
// with the same beats.
TEST_F(MeasurePanel, EveryTimeSignatureTheArrowsStepToSavesAndReopens) {
  struct Case {
    const char* name;
    int selected;   // the downbeat's beat index: a downbeat every 4 beats, a beat every 0.5 s
    int top;        // reached one arrow step at a time from 4
    int bottom;     // reached from 4 by the bottom list's Down key when it is 8
    int doublings;  // clicks on the button that doubles the measures from the selected one
  };
  const Case cases[] = {
      {"1/4 on the first measure", 0, 1, 4, 0}, {"2/4 on the first measure", 0, 2, 4, 0},
      {"3/4 on the first measure", 0, 3, 4, 0}, {"4/4 on the first measure", 0, 4, 4, 0},
      {"5/4 on the first measure", 0, 5, 4, 0}, {"6/4 on the first measure", 0, 6, 4, 0},
      {"7/4 on the first measure", 0, 7, 4, 0}, {"2/4 on the second measure", 4, 2, 4, 0},
      {"1/4 on the fourth measure", 12, 1, 4, 0}, {"3/8 on the second measure", 4, 3, 8, 0},
      {"every measure doubled twice", 0, 4, 4, 2}, {"2/4 doubled twice", 0, 2, 4, 2},
  };
  const double song_end = 8.2;  // the closing downbeat at 10 s, 3.6 beats after it
  CloseBoxesAsTheyCome();
  auto run = [&](const Case& c) {
    window_.reset();
    box_texts_.clear();
    MainWindow& w = MakeWindow();
    auto job = ShowJob(5, song_end);
    const QString project = GiveProjectFile(*job);
    ASSERT_NO_FATAL_FAILURE(ShowActive(w));
    const Ui_MainWindow& f = *w.Form();
    Select(c.selected);
    QSpinBox* top = f.beat_time_top_spinbox;
    ASSERT_TRUE(top->isEnabled());
    top->setFocus(Qt::MouseFocusReason);
    for (int value = 4; value != c.top; value += c.top < 4 ? -1 : 1) {
      QTest::keyClick(top, c.top < 4 ? Qt::Key_Down : Qt::Key_Up);
    }
    if (c.bottom == 8) QTest::keyClick(f.beat_time_bottom_combobox, Qt::Key_Down);
    QApplication::processEvents();
    const BeatsAnalyzer& measures = job->beats_analyzer;
    ASSERT_EQ(measures.TimeSignatureOfBeat(&job->beats[c.selected]), std::make_pair(c.top, c.bottom));
    EXPECT_LT(measures.measures_.back().front()->time, song_end);
    const size_t undoubled = measures.measures_.size();
    for (int i = 0; i < c.doublings; ++i) {
      Select(c.selected);
      QTest::mouseClick(f.beat_double_button, Qt::LeftButton);
    }
    EXPECT_EQ(measures.measures_.size(), undoubled << c.doublings);

    const auto reopened = SaveAndReopen(*job, project);
    ASSERT_NE(reopened, nullptr);
    reopened->beats_analyzer.UpdateMeasures();
    EXPECT_EQ(reopened->beats_analyzer.measure_time_signatures_, measures.measure_time_signatures_);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(c);
  }
}

// A measure edit whose beats a project file could not store is refused before it is made,
// with a word in the status bar: 30/4 measures of 15 s whose last runs 14.9 s past the
// song's end, doubled once and then again, would lie ever closer together with the closing
// downbeat as far past the end. The song, its undo history and its save stay as they were.
TEST_F(MeasurePanel, AnEditAProjectFileCouldNotStoreIsRefusedWithAWord) {
  MainWindow& w = MakeWindow();
  CloseBoxesAsTheyCome();
  auto job = ShowJob(8, 15.1);
  const QString project = GiveProjectFile(*job);
  ASSERT_NO_FATAL_FAILURE(ShowActive(w));
  const Ui_MainWindow& f = *w.Form();
  Select(0);
  f.beat_time_top_spinbox->setValue(30);
  ASSERT_EQ(Measures(*job), 2);
  Select(0);
  QTest::mouseClick(f.beat_double_button, Qt::LeftButton);
  ASSERT_EQ(Measures(*job), 4);
  const std::string refused = manager_->language_strings_.PVXD_BEAT_EDIT_REFUSED;
  EXPECT_NE(w.statusBar()->currentMessage().toStdString(), refused);

  const std::vector<Beat> before = job->beats;
  const int mark = Mark();
  Select(0);
  QTest::mouseClick(f.beat_double_button, Qt::LeftButton);
  EXPECT_EQ(Measures(*job), 4);
  EXPECT_EQ(job->beats.size(), before.size());
  EXPECT_EQ(LogSince(mark).filter("Do/Redo"), QStringList{});
  EXPECT_TRUE(LogSince(mark).contains("Beat edit refused: a project file could not store the beats"));
  EXPECT_EQ(w.statusBar()->currentMessage().toStdString(), refused);

  EXPECT_NE(SaveAndReopen(*job, project), nullptr);
  // One undo takes back the first doubling, not a refused one.
  Type(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Measures(*job), 2);
}

// The tap key plays the song without the piano, so the taps follow what was recorded; once
// the run ends, recorded or dropped, the plays sound as the musician chose before it.
TEST_F(MeasurePanel, ARunPlaysWithoutThePianoAndThePlayChoiceComesBackAfterIt) {
  struct Case {
    const char* name;
    Qt::Key ends_the_run;
  };
  const Case cases[] = {{"stopped and recorded", Qt::Key_Space}, {"dropped", Qt::Key_Escape}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_.reset();
    MainWindow& w = MakeWindow();
    ShowJob(5);
    ASSERT_NO_FATAL_FAILURE(ShowActive(w));
    DisplayManager& d = *w.Display();
    PlaybackManager& playback = *w.Playback();
    d.show_playback_line_ = true;
    SettlePlayback(w);
    Select(4);
    // The song and the notes chosen (E), then stopped.
    Type(Qt::Key_E);
    SettlePlayback(w);
    ASSERT_TRUE(playback.play_audio_ && playback.play_notes_);

    QTest::mouseClick(w.Form()->tap_downbeats_button, Qt::LeftButton);
    ASSERT_TRUE(d.IsTapping());
    Type(Qt::Key_Return);
    SettlePlayback(w);
    EXPECT_TRUE(playback.play_audio_);
    EXPECT_FALSE(playback.play_notes_);
    playback.state_ = PlaybackState::Playing;
    HeardAt(4100);
    Type(Qt::Key_Return);
    Type(c.ends_the_run);
    SettlePlayback(w);
    playback.state_ = PlaybackState::Stopped;
    emit playback.PlaybackStopped();
    QApplication::processEvents();
    ASSERT_FALSE(d.IsTapping());

    // What the next play sounds.
    EXPECT_TRUE(playback.play_audio_);
    EXPECT_TRUE(playback.play_notes_);
  }
}

// Tapping at the song's end, in a song that ends 0.19 s after its last downbeat (8.0 s) and
// whose beats run on to 10 s: a run from the last measure, or from a beat past the end, has
// nothing to tap and is refused with a word in the status bar, never left armed; a run with
// song left plays to the end, where the stop records it, and a Return after the end taps
// nothing.
TEST_F(MeasurePanel, ARunAtTheSongsEndIsRefusedOrRecordedThere) {
  struct Case {
    const char* name;
    int selected;  // beat index: a downbeat every 4 beats, a beat every 0.5 s
  };
  const Case refused[] = {
      {"the last measure's downbeat", 16},
      {"a beat past the end in the last measure", 18},
      {"a downbeat past the end", 20},
  };
  const double song_end = 8.19;
  auto show = [&](MainWindow*& w) {
    window_.reset();
    w = &MakeWindow();
    auto job = ShowJob(5);
    job->stop_time = song_end;
    job->sample_rate = 44100;
    w->Display()->show_playback_line_ = true;
    SettlePlayback(*w);
    return job;
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    MainWindow* w = nullptr;
    auto job = show(w);
    ASSERT_NO_FATAL_FAILURE(ShowActive(*w));
    const Ui_MainWindow& f = *w->Form();
    QSignalSpy plays(w, &MainWindow::Play);
    Select(c.selected);
    QTest::mouseClick(f.tap_downbeats_button, Qt::LeftButton);
    EXPECT_FALSE(w->Display()->IsTapping());
    EXPECT_TRUE(f.tap_downbeats_button->isEnabled());
    EXPECT_FALSE(f.tap_button->isEnabled());
    EXPECT_TRUE(
        w->statusBar()->currentMessage().startsWith("Tapping needs at least a beat of the song"))
        << w->statusBar()->currentMessage().toStdString();
    // Return has no run to start.
    Type(Qt::Key_Return);
    EXPECT_TRUE(plays.isEmpty());
  }

  SCOPED_TRACE("the measure before the last");
  MainWindow* w = nullptr;
  auto job = show(w);
  ASSERT_NO_FATAL_FAILURE(ShowActive(*w));
  const Ui_MainWindow& f = *w->Form();
  DisplayManager& d = *w->Display();
  PlaybackManager& playback = *w->Playback();
  QSignalSpy plays(w, &MainWindow::Play);
  Select(12);  // 6.0 s: 2.19 s of song left
  const std::vector<Beat> before = job->beats;
  QTest::mouseClick(f.tap_downbeats_button, Qt::LeftButton);
  ASSERT_TRUE(d.IsTapping());
  Type(Qt::Key_Return);
  ASSERT_EQ(plays.size(), 1);
  EXPECT_DOUBLE_EQ(plays[0][0].toDouble(), 6.0);
  EXPECT_DOUBLE_EQ(plays[0][1].toDouble(), song_end);
  SettlePlayback(*w);
  playback.state_ = PlaybackState::Playing;
  HeardAt(7000);
  Type(Qt::Key_Return);
  ASSERT_EQ(d.tap_count_, 1);
  // The last report comes just before the end; the next Return comes after it.
  HeardAt(8150);
  QTest::qWait(100);
  Type(Qt::Key_Return);
  EXPECT_EQ(d.tap_count_, 1);
  // The engine stops at the song's end: the run is recorded there.
  EngineStops(*w);
  EXPECT_FALSE(d.IsTapping());
  EXPECT_TRUE(f.tap_downbeats_button->isEnabled());
  std::vector<double> downbeats;
  for (const Beat& b : job->beats) {
    if (b.number == 1 && b.time > 6.0 + 0.001) downbeats.push_back(b.time);
  }
  // The tap, then the song's own downbeats: one rebuilt measure joins the tap to 8.0 s.
  ASSERT_EQ(downbeats.size(), 3u);
  EXPECT_NEAR(downbeats[0], 7.0, 0.3);  // the line moves on between a report and the key
  EXPECT_DOUBLE_EQ(downbeats[1], 8.0);
  EXPECT_DOUBLE_EQ(downbeats[2], 10.0);
  for (size_t i = 0; i <= 12; ++i) EXPECT_DOUBLE_EQ(job->beats[i].time, before[i].time) << "beat " << i;
  job->actions.Undo();
  ASSERT_EQ(job->beats.size(), before.size());
}

// A run whose beats would not count in measures as a project stores them is not kept, and the
// status bar says so: here the song's meter names more beats to a measure (65) than a
// project holds, while its measures count four, so each tapped measure would count 65.
TEST_F(MeasurePanel, ARunNotKeptIsToldInTheStatusBar) {
  MainWindow& w = MakeWindow();
  auto job = ShowJob(5);
  job->beats[0].time_signature_top = 65;
  job->beats_analyzer.UpdateMeasures();
  ASSERT_NO_FATAL_FAILURE(ShowActive(w));
  DisplayManager& d = *w.Display();
  const std::vector<Beat> before = job->beats;
  ASSERT_NO_FATAL_FAILURE(ArmAndPlay(w, 8));
  HeardAt(6000);
  Type(Qt::Key_Return);
  ASSERT_EQ(d.tap_count_, 1);
  Type(Qt::Key_Space);
  EngineStops(w);
  EXPECT_FALSE(d.IsTapping());
  EXPECT_TRUE(w.Form()->tap_downbeats_button->isEnabled());
  ASSERT_EQ(job->beats.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_DOUBLE_EQ(job->beats[i].time, before[i].time) << "beat " << i;
  EXPECT_TRUE(w.statusBar()->currentMessage().startsWith("The tapped downbeats were not kept"))
      << w.statusBar()->currentMessage().toStdString();
}

// A key that reaches the window late (a busy machine) taps where the song was when it was
// pressed: its event's own time says how late it came. Here Return was pressed 300 ms before
// the window handles it.
TEST_F(MeasurePanel, ATapKeyTapsWhereTheSongWasWhenItWasPressed) {
  MainWindow& w = MakeWindow();
  ShowJob(5);
  ASSERT_NO_FATAL_FAILURE(ShowActive(w));
  DisplayManager& d = *w.Display();
  ASSERT_NO_FATAL_FAILURE(ArmAndPlay(w, 8));
  HeardAt(7000);
  // The key as the window system hands it over: first offered to the focused widget.
  const auto now_ms = static_cast<unsigned long>(static_cast<uint32_t>(SteadyNowNs() / 1000000));
  QKeyEvent key(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
  key.setTimestamp(now_ms - 300);
  QApplication::sendEvent(d.plots_view_, &key);
  w.Form()->action_tap_downbeat->trigger();
  ASSERT_EQ(d.tap_count_, 1);
  const double tap = d.pending_tapping_->new_beats.back().time;
  EXPECT_GE(tap, 6.7 - 0.002);
  EXPECT_LT(tap, 6.7 + 0.2);  // the line moves on between the report and the key
}

// A tempo typed into its box is one undo step, made when the typing ends with Return (also
// the shortcut for tapping a downbeat); the window's undo and redo keys reach the document
// while the box has the focus.
TEST_F(MeasurePanel, ATypedTempoIsOneStepAndUndoKeysWorkInTheBox) {
  MainWindow& w = MakeWindow();
  auto job = ShowJob(5);
  w.show();
  QApplication::setActiveWindow(&w);
  const Ui_MainWindow& f = *w.Form();
  Select(8);
  QSpinBox* tempo = f.beat_tempo_spinbox;
  tempo->setFocus();
  const int mark = Mark();
  tempo->selectAll();
  QTest::keyClicks(tempo, "96");  // the measure plays at 120
  EXPECT_EQ(job->beats[8].tempo, Beat::kUnchanged);  // still typing
  QTest::keyClick(tempo, Qt::Key_Return);
  EXPECT_EQ(LogSince(mark).filter("Do/Redo"), QStringList{"Do/Redo TEMPO"});
  EXPECT_EQ(job->beats[8].tempo, 96);

  // Return handed the focus to the plots; back in the box, its undo keys are the window's.
  tempo->setFocus(Qt::MouseFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), tempo);
  QTest::keyClick(tempo, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(job->beats[8].tempo, Beat::kUnchanged);
  QTest::keyClick(tempo, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(job->beats[8].tempo, 96);

  // The arrows step at once, one undo step each.
  const int arrows = Mark();
  QTest::keyClick(tempo, Qt::Key_Up);
  EXPECT_EQ(job->beats[8].tempo, 97);
  EXPECT_EQ(LogSince(arrows).filter("Do/Redo"), QStringList{"Do/Redo TEMPO"});
}

// A number still being typed in a panel box when the musician saves or closes is the number
// the song keeps: Ctrl+S writes it and the close asks about it, as the box shows it.
TEST_F(MeasurePanel, ANumberStillBeingTypedIsSavedAndAskedAbout) {
  MainWindow& w = MakeWindow();
  CloseBoxesAsTheyCome();
  auto job = ShowJob(5, 8.2);
  const QString project = GiveProjectFile(*job);
  ASSERT_NO_FATAL_FAILURE(ShowActive(w));
  const Ui_MainWindow& f = *w.Form();

  Select(0);
  QSpinBox* top = f.beat_time_top_spinbox;
  top->setFocus(Qt::MouseFocusReason);
  top->selectAll();
  QTest::keyClicks(top, "2");
  ASSERT_EQ(QApplication::focusWidget(), top);
  const auto reopened = SaveAndReopen(*job, project);
  EXPECT_EQ(job->beats_analyzer.TimeSignatureOfBeat(&job->beats[0]), std::make_pair(2, 4));
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->beats[2].number, 1);  // a downbeat every second beat

  Select(4);
  QSpinBox* tempo = f.beat_tempo_spinbox;
  tempo->setFocus(Qt::MouseFocusReason);
  tempo->selectAll();
  QTest::keyClicks(tempo, "96");
  ASSERT_EQ(QApplication::focusWidget(), tempo);
  box_texts_.clear();
  w.close();
  EXPECT_EQ(job->beats[4].tempo, 96);
  const std::string asked = manager_->language_strings_.SAVE_UNSAVED_CHANGES;
  EXPECT_EQ(box_texts_, QStringList{QString::fromStdString(asked)});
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
