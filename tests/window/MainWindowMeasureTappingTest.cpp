// Downbeat tapping on a shown, editable job: the tapping buttons, runs armed before and
// during play, paused runs saved and reopened, runs at the song's end, runs not kept, and
// the tap key's timing.
#include "MeasurePanelFixture.h"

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

// The number pad's Enter drives a run as Return does: armed while the song is stopped, the
// first press plays the song from the selected measure's downbeat and each press after taps.
TEST_F(MeasurePanel, TheNumberPadsEnterStartsAndTapsARunAsReturnDoes) {
  const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {
      {"Return", Qt::Key_Return, Qt::NoModifier},
      {"the number pad's Enter", Qt::Key_Enter, Qt::KeypadModifier},
  };
  auto run = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
    window_.reset();
    MainWindow& w = MakeWindow();
    auto job = ShowJob(5);  // downbeats every 2 s, from 0 to 10 s
    ASSERT_NO_FATAL_FAILURE(ShowActive(w));
    DisplayManager& d = *w.Display();
    PlaybackManager& playback = *w.Playback();
    QSignalSpy plays(&w, &MainWindow::Play);
    d.show_playback_line_ = true;
    SettlePlayback(w);
    Select(4);  // measure 2, from 2.0 s
    QTest::mouseClick(w.Form()->tap_downbeats_button, Qt::LeftButton);
    ASSERT_TRUE(d.IsTapping());
    Type(key, modifiers);
    ASSERT_EQ(plays.size(), 1) << "the first press plays the song";
    EXPECT_DOUBLE_EQ(plays[0][0].toDouble(), 2.0);
    SettlePlayback(w);
    ASSERT_TRUE(d.IsTapping());
    playback.state_ = PlaybackState::Playing;
    HeardAt(3900);
    Type(key, modifiers);
    HeardAt(5800);
    Type(key, modifiers);
    EXPECT_EQ(d.tap_count_, 2);
    EXPECT_EQ(plays.size(), 1);
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.name);
    run(k.key, k.modifiers);
  }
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
