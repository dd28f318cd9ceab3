// The playback transport against a stand-in sound card: starting a range, the shortest
// playable range, a refused format, the state table, the output's reports, position reports,
// handing over and closing jobs, and device errors while rendering.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "editor/playback/OfflinePlayback.h"
#include "tests/editor/playback/PlaybackFixtures.h"

using namespace playback_fixtures;

namespace {

struct Transport {
  Transport() : paused(&manager(), &PlaybackManager::PlaybackPaused),
                stopped(&manager(), &PlaybackManager::PlaybackStopped),
                positions(&manager(), &PlaybackManager::PositionChanged) {}
  PlaybackManager& manager() { return offline.Manager(); }
  OfflineAudioDevice& device() { return offline.Device(); }
  OfflineAudioOutput* output() { return manager().HasOutput() ? device().Latest() : nullptr; }
  // The job starts at 30 s of the song and holds 10 s of it.
  void Start(double from, double to, std::shared_ptr<TranscriptionJob> use = nullptr) {
    job = use ? use : (job ? job : MakeSilentJob(10.0, 1, 30.0));
    manager().SetJob(job);
    manager().Play(from, to);
  }
  void ClearSpies() {
    paused.clear();
    stopped.clear();
    positions.clear();
  }

  OfflinePlayback offline{NoSamples()};
  std::shared_ptr<TranscriptionJob> job;
  QSignalSpy paused;
  QSignalSpy stopped;
  QSignalSpy positions;
};

}  // namespace

TEST(PlaybackTransport, ANewManagerIsStoppedWithItsDefaultSettings) {
  Transport t;
  PlaybackManager& m = t.manager();
  EXPECT_EQ(m.state_, PlaybackState::Stopped);
  EXPECT_EQ(m.playback_rate_, 1.0);
  EXPECT_EQ(m.audio_volume_, 1.0);
  EXPECT_EQ(m.note_volume_, 1.0);
  EXPECT_FALSE(m.loop_);
  EXPECT_TRUE(m.play_audio_);
  EXPECT_TRUE(m.play_notes_);
  EXPECT_FALSE(m.HasOutput());
  EXPECT_TRUE(m.BlockTimes().empty());
  EXPECT_EQ(m.BytesHeld(), 0);

  const std::vector<float>& w = m.Vocoder().Window();
  ASSERT_EQ(w.size(), 4096u);
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_FLOAT_EQ(w[1024], 0.5f);
  EXPECT_FLOAT_EQ(w[3072], 0.5f);
  EXPECT_EQ(w[2048], 1.0f);
  EXPECT_EQ(w[1], w[4095]);
  EXPECT_NEAR(w[1], 5.8827e-7, 1e-10);
  double sum = 0.0;
  for (float v : w) sum += v;
  EXPECT_NEAR(sum, 2048.0, 1e-3);
  EXPECT_EQ(PhaseVocoder::AnalysisHop(1.0), 2048);
  EXPECT_EQ(PhaseVocoder::AnalysisHop(0.55), 1126);
  EXPECT_EQ(PhaseVocoder::AnalysisHop(0.1), 205);
}

TEST(PlaybackTransport, PlayRendersHalfASecondAheadAndStartsTheOutput) {
  Transport t;
  t.Start(32.5, 40.0);
  PlaybackManager& m = t.manager();
  ASSERT_EQ(m.state_, PlaybackState::Playing);
  ASSERT_NE(t.output(), nullptr);
  EXPECT_EQ(t.output()->State(), QAudio::ActiveState);
  EXPECT_EQ(t.output()->NotifyIntervalMs(), 150);
  EXPECT_EQ(t.output()->Volume(), 1.0);
  EXPECT_EQ(t.output()->Format().sampleRate(), 44100);
  EXPECT_EQ(t.output()->Format().channelCount(), 1);
  EXPECT_EQ(m.EndFrame(), 440999);  // 441000 lowered to the last frame
  EXPECT_EQ(m.BlockCount(), 10);    // 22050 / 2048 blocks of lead
  EXPECT_EQ(m.ReadFrame(), 110250 + 10 * 2048);
  const std::vector<BlockTime> times = m.BlockTimes();
  ASSERT_EQ(times.size(), 11u);
  EXPECT_EQ(times.front().output_frame, 0);
  EXPECT_EQ(times.front().song_time, 32.5);
  EXPECT_EQ(times.back().output_frame, 20480);
  EXPECT_EQ(m.BytesAhead(), 20480 * 2);

  // A start before the job's audio plays from its first frame; the table keeps the time asked.
  t.Start(29.0, 35.0);
  EXPECT_EQ(m.ReadFrame(), 10 * 2048);
  EXPECT_EQ(m.BlockTimes().front().song_time, 29.0);
  EXPECT_EQ(m.EndFrame(), 220500);

  // At full speed each block moves the song on by one hop: from 10 s, the first boundary
  // is at frame 443048.
  Transport from_ten;
  from_ten.Start(10.0, 15.0, MakeSilentJob(20.0));
  ASSERT_GE(from_ten.manager().BlockTimes().size(), 2u);
  EXPECT_EQ(from_ten.manager().BlockTimes()[1].output_frame, 2048);
  EXPECT_DOUBLE_EQ(from_ten.manager().BlockTimes()[1].song_time, 443048 / 44100.0);

  // 150 ms of output later the notification tops the lead up by whole blocks.
  t.output()->Pull(6615);
  EXPECT_EQ(m.BlockCount(), 13);
  EXPECT_EQ(t.positions.count(), 1);
}

TEST(PlaybackTransport, TheShortestPlayableRangeIsOneAnalysisFrame) {
  struct Case {
    double start, stop;
    bool plays;
  };
  const double frame = 1.0 / 44100.0;
  const std::vector<Case> cases = {
      {31.0, 31.0 + 4094 * frame, false},  // 4095 frames
      {31.0, 31.0 + 4095 * frame, true},   // 4096 frames
      {35.0, 35.0, false},
      {36.0, 35.0, false},
      {41.0, 45.0, false},                 // starts after the audio ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Transport t;
    t.Start(c.start, c.stop);
    EXPECT_EQ(t.manager().state_, c.plays ? PlaybackState::Playing : PlaybackState::Stopped);
    EXPECT_EQ(t.manager().HasOutput(), c.plays);
    EXPECT_EQ(t.device().OutputsMade(), c.plays ? 1 : 0);
    EXPECT_TRUE(t.offline.messages.empty());
    EXPECT_EQ(t.stopped.count(), 0);
  }
}

TEST(PlaybackTransport, AFormatTheDeviceRefusesIsReportedOnce) {
  Transport t;
  t.device().refuses = [](const QAudioFormat& format) { return format.sampleRate() == 44100; };
  t.Start(31.0, 35.0);
  EXPECT_EQ(t.manager().state_, PlaybackState::Stopped);
  EXPECT_EQ(t.device().OutputsMade(), 0);
  ASSERT_EQ(t.offline.messages.size(), 1u);
  EXPECT_EQ(t.offline.messages[0],
            "Playback failed. No audio output plays 44100 Hz 1-channel sound: is an audio output device or a sound "
            "server available?");
}

TEST(PlaybackTransport, PlayIsIgnoredWithoutAPlayableJobAndTheRunningRangeGoesOn) {
  Transport t;
  t.Start(31.0, 38.0);
  OfflineAudioOutput* running = t.output();
  ASSERT_NE(running, nullptr);

  auto not_ready = MakeSilentJob(10.0, 1, 30.0);
  not_ready->audio_ready = false;
  auto cancelled = MakeSilentJob(10.0, 1, 30.0);
  cancelled->cancelled = true;
  // The guards read the job the manager holds, so hand each one over without a Stop.
  for (const auto& job : {not_ready, cancelled}) {
    PlaybackManager other(NoSamples(), std::make_shared<OfflineAudioDevice>());
    other.SetJob(job);
    other.Play(31.0, 38.0);
    EXPECT_EQ(other.state_, PlaybackState::Stopped);
    EXPECT_FALSE(other.HasOutput());
  }
  PlaybackManager empty(NoSamples(), std::make_shared<OfflineAudioDevice>());
  empty.Play(31.0, 38.0);
  EXPECT_EQ(empty.state_, PlaybackState::Stopped);

  t.job->audio_ready = false;
  t.manager().Play(32.0, 38.0);
  EXPECT_EQ(t.manager().state_, PlaybackState::Playing);
  EXPECT_EQ(t.output(), running);
}

TEST(PlaybackTransport, PauseResumeAndStopFollowTheStateTable) {
  Transport t;
  PlaybackManager& m = t.manager();
  m.TogglePause();  // stopped: nothing
  m.Stop();
  EXPECT_EQ(m.state_, PlaybackState::Stopped);

  t.Start(31.0, 38.0);
  OfflineAudioOutput* output = t.output();
  t.ClearSpies();
  m.TogglePause();
  EXPECT_EQ(m.state_, PlaybackState::Paused);
  EXPECT_EQ(output->suspend_calls, 1);
  EXPECT_EQ(t.paused.count(), 1);
  m.TogglePause();
  EXPECT_EQ(m.state_, PlaybackState::Playing);
  // The song goes on through a fresh output (see the test of a resume below).
  EXPECT_EQ(output->State(), QAudio::StoppedState);
  ASSERT_NE(t.output(), output);
  output = t.output();
  EXPECT_EQ(output->State(), QAudio::ActiveState);
  EXPECT_EQ(t.paused.count(), 1);
  EXPECT_EQ(t.stopped.count(), 0);  // resuming is learnt from the next position report

  m.Stop();
  EXPECT_EQ(m.state_, PlaybackState::Stopped);
  EXPECT_EQ(output->State(), QAudio::StoppedState);
  EXPECT_FALSE(m.HasOutput());
  EXPECT_EQ(m.BytesHeld(), 0);
  EXPECT_EQ(t.stopped.count(), 1);
  const int stops = output->stop_calls;
  m.Stop();
  m.TogglePause();
  EXPECT_EQ(output->stop_calls, stops);
  EXPECT_EQ(output->suspend_calls, 0);
  EXPECT_EQ(t.stopped.count(), 1);

  // Play while paused stops the paused output and plays the new range.
  t.Start(31.0, 38.0);
  m.TogglePause();
  OfflineAudioOutput* paused = t.output();
  m.Play(33.0, 38.0);
  EXPECT_EQ(m.state_, PlaybackState::Playing);
  EXPECT_EQ(paused->State(), QAudio::StoppedState);
  EXPECT_NE(t.output(), paused);
}

// Only a stop, a pause, a range played to its very end or a failed output end the song for
// the editor. An idle report before that is a sound server that found nothing new for a
// moment: playback goes on, and nothing tells the editor it stopped.
TEST(PlaybackTransport, TheOutputsStateReportsFollowTheTable) {
  // kRendered: the whole range rendered but not yet played; kPlayedOut: played as well.
  enum class At { kBeforeEnd, kRendered, kPlayedOut };
  struct Case {
    const char* name;
    At at;
    bool paused;
    bool loop;
    QAudio::State reported;
    QAudio::Error error;
    PlaybackState after;
    int stopped_signals;
    int paused_signals;
    bool underrun_text;
    const char* message;
  };
  const char* kIoMessage = "Playback failed. The audio output stopped taking sound (error 2)";
  const std::vector<Case> cases = {
      {"active", At::kBeforeEnd, false, false, QAudio::ActiveState, QAudio::UnderrunError, PlaybackState::Playing, 0, 0, false, nullptr},
      {"idle, played out", At::kPlayedOut, false, false, QAudio::IdleState, QAudio::UnderrunError, PlaybackState::Stopped, 2, 0, false, nullptr},
      {"idle, played out, no error", At::kPlayedOut, false, false, QAudio::IdleState, QAudio::NoError, PlaybackState::Stopped, 2, 0, false, nullptr},
      {"idle, rendered but not played", At::kRendered, false, false, QAudio::IdleState, QAudio::UnderrunError, PlaybackState::Playing, 0, 0, true, nullptr},
      {"idle, played out, looping", At::kPlayedOut, false, true, QAudio::IdleState, QAudio::UnderrunError, PlaybackState::Playing, 0, 0, true, nullptr},
      {"idle early, underrun", At::kBeforeEnd, false, false, QAudio::IdleState, QAudio::UnderrunError, PlaybackState::Playing, 0, 0, true, nullptr},
      {"idle early, no error", At::kBeforeEnd, false, false, QAudio::IdleState, QAudio::NoError, PlaybackState::Playing, 0, 0, false, nullptr},
      {"idle early, output failed", At::kBeforeEnd, false, false, QAudio::IdleState, QAudio::IOError, PlaybackState::Stopped, 2, 0, false, kIoMessage},
      // An output that already reports stopped says nothing more when it is stopped.
      {"stopped, underrun", At::kBeforeEnd, false, false, QAudio::StoppedState, QAudio::UnderrunError, PlaybackState::Stopped, 1, 0, true, nullptr},
      {"stopped, output failed", At::kBeforeEnd, false, false, QAudio::StoppedState, QAudio::IOError, PlaybackState::Stopped, 1, 0, false, kIoMessage},
      {"suspended", At::kBeforeEnd, false, false, QAudio::SuspendedState, QAudio::NoError, PlaybackState::Playing, 0, 0, false, nullptr},
      {"interrupted", At::kBeforeEnd, false, false, QAudio::InterruptedState, QAudio::NoError, PlaybackState::Playing, 0, 0, false, nullptr},
      {"idle while paused", At::kBeforeEnd, true, false, QAudio::IdleState, QAudio::UnderrunError, PlaybackState::Paused, 0, 1, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Transport t;
    // 4096 frames render whole in the first fill, so the read position is at the end.
    t.Start(31.0, c.at == At::kBeforeEnd ? 39.0 : 31.0 + 4095 / 44100.0);
    ASSERT_EQ(t.manager().ReadFrame() >= t.manager().EndFrame(), c.at != At::kBeforeEnd);
    if (c.at == At::kPlayedOut) {
      ASSERT_EQ(t.output()->Pull(4096), 4096);
      ASSERT_EQ(t.manager().BytesAhead(), 0);
    }
    // Looping turned on as the last block plays: the range starts again.
    t.manager().loop_ = c.loop;
    if (c.paused) t.manager().TogglePause();
    OfflineAudioOutput* output = t.output();
    t.ClearSpies();
    testing::internal::CaptureStdout();
    output->Report(c.reported, c.error);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(t.manager().state_, c.after);
    EXPECT_EQ(t.stopped.count(), c.stopped_signals);
    EXPECT_EQ(t.paused.count(), c.paused_signals);
    // A line of its own, first; the blocks rendered after it say "Underrun Error" themselves.
    EXPECT_EQ(printed.rfind("Audio buffer underrun error\n", 0) == 0, c.underrun_text) << printed;
    if (c.message) {
      EXPECT_EQ(t.offline.messages, std::vector<std::string>{c.message});
    } else {
      EXPECT_TRUE(t.offline.messages.empty());
    }
    // Playing on, the output still has the song to pull, and it sounds again.
    if (c.after == PlaybackState::Playing && c.reported == QAudio::IdleState) {
      EXPECT_GT(output->Pull(1024), 0);
      EXPECT_EQ(output->State(), QAudio::ActiveState);
    }
  }
}

// A sound server on a busy machine: it reports idle now and then while the song plays, with
// or without an underrun error, and once it even pulls the buffer dry. The song plays on to
// the end of its range, whole and in one piece, and the editor hears of one stop only, there.
TEST(PlaybackTransport, AnIdleReportMidSongKeepsThePlaybackGoing) {
  Transport t;
  t.Start(31.0, 33.0);
  OfflineAudioOutput* output = t.output();
  QSignalSpy stopped(&t.manager(), &PlaybackManager::PlaybackStopped);
  testing::internal::CaptureStdout();
  int64_t frames = 0;
  int pulls = 0;
  int stops_before_end = -1;
  while (output->State() != QAudio::StoppedState && frames < 5 * 44100) {
    ++pulls;
    if (pulls % 7 == 0) output->Report(QAudio::IdleState, pulls % 14 == 0 ? QAudio::UnderrunError : QAudio::NoError);
    // Once, a pull that asks for more than was rendered ahead: the device runs dry.
    const int64_t ask = pulls == 30 ? 44100 : 1024;
    frames += output->Pull(ask);
    if (frames < 2 * 44100 - 2 * 2048) stops_before_end = stopped.count();
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(stops_before_end, 0);
  EXPECT_EQ(t.manager().state_, PlaybackState::Stopped);
  EXPECT_GE(stopped.count(), 1);
  EXPECT_TRUE(t.offline.messages.empty());
  // Two seconds of song, give or take the last block, and nothing played twice.
  EXPECT_NEAR(frames / 44100.0, 2.0, 2 * 2048 / 44100.0);
}

TEST(PlaybackTransport, TheRangePlaysOutAndStops) {
  Transport t;
  t.Start(31.0, 32.0);
  OfflineAudioOutput* output = t.output();
  int64_t frames = 0;
  while (output->State() != QAudio::StoppedState && frames < 5 * 44100) frames += output->Pull(1024);
  EXPECT_EQ(t.manager().state_, PlaybackState::Stopped);
  EXPECT_GE(t.stopped.count(), 1);
  EXPECT_NEAR(frames / 44100.0, 1.0, 2 * 2048 / 44100.0);
  // The last report, at most one notify interval before the end, names the song time near
  // the end of the range and the job's stop time.
  ASSERT_GT(t.positions.count(), 5);
  const QList<QVariant> last = t.positions.last();
  EXPECT_NEAR(last[0].toLongLong(), 32000, 150);
  EXPECT_EQ(last[1].toLongLong(), 40000);
  EXPECT_EQ(last[2].toDouble(), 1.0);
}

TEST(PlaybackTransport, PositionReportsAndACancelledJob) {
  Transport t;
  t.Start(31.0, 39.0);
  t.manager().playback_rate_ = 0.5;  // read for the report, which the window shows
  t.output()->SetProcessedUSecs(23220);  // 1024 frames into the first block
  emit t.output()->Notify();
  ASSERT_EQ(t.positions.count(), 1);
  const QList<QVariant> report = t.positions.takeFirst();
  EXPECT_EQ(report[0].toLongLong(), static_cast<qlonglong>((31.0 + 1024 / 44100.0) * 1000.0));
  EXPECT_EQ(report[1].toLongLong(), 40000);
  EXPECT_EQ(report[2].toDouble(), 0.5);

  // What the sound server still holds has not been heard: the report names what has.
  t.output()->SetProcessedUSecs(23220 + 200000);
  t.output()->SetQueuedUSecs(200000);
  emit t.output()->Notify();
  ASSERT_EQ(t.positions.count(), 1);
  EXPECT_EQ(t.positions.takeFirst()[0].toLongLong(), report[0].toLongLong());
  t.output()->SetQueuedUSecs(0);

  t.job->cancelled = true;
  const int blocks = t.manager().BlockCount();
  emit t.output()->Notify();
  EXPECT_EQ(t.positions.count(), 0);
  EXPECT_EQ(t.manager().state_, PlaybackState::Stopped);
  EXPECT_EQ(t.manager().BlockCount(), blocks);
}

TEST(PlaybackTransport, AHandedOverJobStopsPlaybackAndClosingDropsTheJob) {
  Transport t;
  t.Start(31.0, 39.0);
  OfflineAudioOutput* released = t.output();
  t.ClearSpies();
  t.manager().SetJob(MakeSilentJob(5.0));
  EXPECT_EQ(t.manager().state_, PlaybackState::Stopped);
  EXPECT_FALSE(t.manager().HasOutput());
  EXPECT_EQ(released->State(), QAudio::StoppedState);  // stopped before it was let go
  EXPECT_EQ(t.stopped.count(), 1);
  // A late report of the released output changes nothing.
  t.ClearSpies();
  emit released->Notify();
  released->Report(QAudio::IdleState, QAudio::UnderrunError);
  EXPECT_EQ(t.positions.count() + t.stopped.count() + t.paused.count(), 0);

  t.manager().Play(1.0, 3.0);
  ASSERT_EQ(t.manager().state_, PlaybackState::Playing);
  t.manager().ClosePlayback();
  EXPECT_EQ(t.manager().state_, PlaybackState::Stopped);
  EXPECT_FALSE(t.manager().HasOutput());
  t.manager().Play(1.0, 3.0);
  EXPECT_EQ(t.manager().state_, PlaybackState::Stopped);
  EXPECT_EQ(t.device().OutputsMade(), 2);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(t.device().Latest(), nullptr);  // released outputs are deleted by the event loop
}

TEST(PlaybackTransport, ADeviceErrorWhileRenderingStopsWithItsCode) {
  Transport t;
  t.Start(31.0, 39.0);
  OfflineAudioOutput* output = t.output();
  output->Report(QAudio::ActiveState, QAudio::IOError);
  output->SetProcessedUSecs(150000);
  emit output->Notify();
  ASSERT_EQ(t.offline.messages.size(), 1u);
  EXPECT_EQ(t.offline.messages[0], "Playback failed. The audio output stopped taking sound (error 2)");
  EXPECT_EQ(t.manager().state_, PlaybackState::Stopped);

  // An underrun is only noted; the block is still rendered.
  Transport u;
  u.Start(31.0, 39.0);
  const int blocks = u.manager().BlockCount();
  u.output()->Report(QAudio::ActiveState, QAudio::UnderrunError);
  u.output()->SetProcessedUSecs(150000);
  testing::internal::CaptureStdout();
  emit u.output()->Notify();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Underrun Error\n"), std::string::npos);
  EXPECT_GT(u.manager().BlockCount(), blocks);
  EXPECT_EQ(u.manager().state_, PlaybackState::Playing);
}

// Once the song's audio is ready an output stays open, connected and paused: a play resumes
// it instead of connecting a new one, and a stop opens the next one, until the job changes.
TEST(PlaybackTransport, APreparedJobKeepsAnOutputOpenForTheNextPlay) {
  Transport t;
  PlaybackManager& m = t.manager();
  t.job = MakeSilentJob(10.0, 1, 30.0);
  m.SetJob(t.job);
  m.PrepareOutput();
  ASSERT_TRUE(m.HasParkedOutput());
  ASSERT_EQ(t.device().OutputsMade(), 1);
  OfflineAudioOutput* waiting = t.device().Latest();
  EXPECT_EQ(waiting->State(), QAudio::SuspendedState);
  EXPECT_FALSE(m.HasOutput());
  EXPECT_EQ(t.stopped.count() + t.paused.count(), 0);  // waiting reports nothing

  m.Play(31.0, 39.0);
  EXPECT_EQ(t.device().OutputsMade(), 1);  // no new connection
  EXPECT_EQ(t.output(), waiting);
  EXPECT_EQ(waiting->resume_calls, 1);
  EXPECT_EQ(waiting->State(), QAudio::ActiveState);
  EXPECT_FALSE(m.HasParkedOutput());
  EXPECT_EQ(waiting->Pull(4096), 4096);

  // The next output is open before the playing one stops: a sound server left without any
  // output of ours for a moment runs far ahead on silence, and the next play waits behind it.
  int open_when_stopped = 0;
  QObject::connect(waiting, &AudioOutput::StateChanged, [&](QAudio::State state) {
    if (state == QAudio::StoppedState) open_when_stopped = t.device().OutputsMade();
  });
  m.Stop();
  EXPECT_EQ(open_when_stopped, 2);
  EXPECT_EQ(t.stopped.count(), 1);
  EXPECT_EQ(waiting->State(), QAudio::StoppedState);
  ASSERT_TRUE(m.HasParkedOutput());
  EXPECT_EQ(t.device().OutputsMade(), 2);
  EXPECT_EQ(t.device().Latest()->State(), QAudio::SuspendedState);
  EXPECT_EQ(t.device().Latest()->Played().size(), 0);

  // A new job closes it and keeps none open until its own audio is ready.
  m.SetJob(MakeSilentJob(5.0));
  EXPECT_FALSE(m.HasParkedOutput());
  m.Play(1.0, 3.0);
  m.Stop();
  EXPECT_FALSE(m.HasParkedOutput());
  m.ClosePlayback();
  EXPECT_FALSE(m.HasParkedOutput());
}

// A resume sounds at once: a suspended output of the sound server, resumed, often sounded
// late or not at all. The song plays on from where it was heard at the pause, through an
// output opened at the pause and fed before it resumes, and the editor hears of no stop.
TEST(PlaybackTransport, AResumePlaysOnFromThePausedPlaceThroughAnOutputKeptOpen) {
  Transport t;
  PlaybackManager& m = t.manager();
  t.job = MakeSilentJob(10.0, 1, 30.0);
  m.SetJob(t.job);
  m.PrepareOutput();
  m.Play(31.0, 39.0);
  OfflineAudioOutput* playing = t.output();
  ASSERT_EQ(playing->Pull(4096), 4096);
  // Half a second processed, of which 0.1 s is not heard yet.
  playing->SetProcessedUSecs(500000);
  playing->SetQueuedUSecs(100000);
  t.ClearSpies();

  m.TogglePause();
  EXPECT_EQ(m.state_, PlaybackState::Paused);
  EXPECT_EQ(playing->State(), QAudio::SuspendedState);
  EXPECT_EQ(t.paused.count(), 1);
  ASSERT_TRUE(m.HasParkedOutput());
  ASSERT_EQ(t.device().OutputsMade(), 2);
  OfflineAudioOutput* next = t.device().Latest();
  EXPECT_EQ(next->State(), QAudio::SuspendedState);

  m.TogglePause();
  EXPECT_EQ(m.state_, PlaybackState::Playing);
  EXPECT_EQ(playing->State(), QAudio::StoppedState);
  EXPECT_EQ(t.device().OutputsMade(), 2);
  EXPECT_EQ(t.output(), next);
  EXPECT_EQ(next->resume_calls, 1);
  EXPECT_EQ(next->State(), QAudio::ActiveState);
  EXPECT_FALSE(m.HasParkedOutput());
  EXPECT_EQ(t.stopped.count(), 0);
  EXPECT_EQ(t.paused.count(), 1);
  // From 31.4 s on, half a second of it ready, and the line starts there.
  EXPECT_NEAR(m.BlockTimes().front().song_time, 31.4, 1e-9);
  EXPECT_EQ(m.ReadFrame(), 61740 + 10 * 2048);
  EXPECT_EQ(m.BytesAhead(), 10 * 2048 * 2);
  EXPECT_EQ(next->Pull(4096), 4096);
  next->SetProcessedUSecs(150000);
  emit next->Notify();
  ASSERT_EQ(t.positions.count(), 1);
  EXPECT_NEAR(t.positions.last().at(0).toLongLong(), 31550, 1);

  // A pause too near the end for one more analysis frame: the resume ends the song.
  m.Play(38.9, 39.0);  // 4410 frames
  ASSERT_EQ(m.state_, PlaybackState::Playing);
  ASSERT_EQ(t.output()->Pull(1000), 1000);
  m.TogglePause();
  t.ClearSpies();
  m.TogglePause();
  EXPECT_EQ(m.state_, PlaybackState::Stopped);
  EXPECT_EQ(t.stopped.count(), 1);
  EXPECT_FALSE(m.HasOutput());
  EXPECT_TRUE(m.HasParkedOutput());
}

TEST(PlaybackTransport, NoOutputIsKeptOpenWithoutPlayableAudio) {
  Transport t;
  PlaybackManager& m = t.manager();
  m.PrepareOutput();  // no job
  EXPECT_FALSE(m.HasParkedOutput());
  auto job = MakeSilentJob(10.0);
  job->audio_ready = false;
  m.SetJob(job);
  m.PrepareOutput();
  EXPECT_FALSE(m.HasParkedOutput());
  // A refused format is told when the musician plays, not while waiting.
  job->audio_ready = true;
  t.device().refuses = [](const QAudioFormat&) { return true; };
  QSignalSpy messages(&m, &PlaybackManager::Message);
  m.PrepareOutput();
  EXPECT_FALSE(m.HasParkedOutput());
  EXPECT_EQ(messages.count(), 0);
  EXPECT_EQ(t.device().OutputsMade(), 0);
}
