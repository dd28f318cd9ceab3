// Following playback (the moving line, the gliding view, the lit keys of sounding notes, the
// playback regions) and tapping downbeats into one undoable beat edit.
#include <QApplication>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include "editor/display/ScrollAnimation.h"
#include "editor/items/PlaybackLineItem.h"
#include "editor/playback/OfflineAudioDevice.h"
#include "editor/playback/OfflinePlayback.h"
#include "editor/playback/PlaybackManager.h"
#include "editor/views/PlotsGraphicsView.h"
#include "model/job/TranscriptionJob.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/playback/PlaybackFixtures.h"

namespace {

using editor_test::EditorFixture;
using editor_test::MakeShownJob;

// A shown, editable job (its notes drawn): 20 s, beats every 0.5 s in 4/4 (or 3/4).
std::shared_ptr<TranscriptionJob> ShowSong(DisplayManager& d,
                                           const std::vector<std::pair<int, double>>& notes = {},
                                           int beats_per_measure = 4) {
  auto job = MakeShownJob(20.0);
  if (beats_per_measure != 4) {
    std::vector<Beat> beats;
    int number = 1;
    for (double t = 0.0; t <= 20.0 + 1e-9 || number != 1; t += 0.5) {
      const bool first = beats.empty();
      beats.emplace_back(number, t, first ? beats_per_measure : 0, first ? 4 : 0, first ? 120 : 0,
                         first ? 0 : Beat::kKeyUnchanged);
      number = number % beats_per_measure + 1;
    }
    job->beats = beats;
    job->beats_analyzer.UpdateMeasures();
  }
  editor_test::AddNotes(*job, notes);
  d.SetTimeVertical(false);
  d.SetJob(job);
  d.SetSpectrogram(&job->spectrogram, &d.ColorMaps()[0]);
  d.SetHorizontalZoom(0.6);
  QApplication::processEvents();
  EXPECT_TRUE(job->IsEditable());
  return job;
}

std::vector<int> LitKeys(const DisplayManager& d) {
  std::vector<int> keys;
  for (size_t k = 0; k < d.keyboard_.key_highlight_items_.size(); ++k) {
    if (d.keyboard_.key_highlight_items_[k]->isVisible()) keys.push_back(static_cast<int>(k));
  }
  return keys;
}

double VisibleLeftTime(DisplayManager& d) {
  VisibleBounds visible;
  d.VisibleSceneRect(visible);
  return d.plots_manager_.XToTime(visible.left);
}

std::vector<std::pair<int, double>> BeatsFrom(const std::vector<Beat>& beats, double from) {
  std::vector<std::pair<int, double>> out;
  for (const Beat& beat : beats) {
    if (beat.time >= from - 1e-9) out.emplace_back(beat.number, beat.time);
  }
  return out;
}

TEST(PlaybackFollowTest, TheLineGlidesAtThePlaybackRateAndTheViewJumpsWhenItLeaves) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  ShowSong(d);
  internal::PlotsManager& p = d.plots_manager_;
  d.show_playback_line_ = true;
  d.CenterOnTime(1.5);
  const double left_before = VisibleLeftTime(d);
  d.OnPlaybackPosition(1000, 5000, 0.5);
  QPropertyAnimation* line = p.playback_animation_;
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->duration(), 8002);
  EXPECT_EQ(line->startValue().toPointF(), QPointF(p.TimeToX(1.0), 0));
  EXPECT_EQ(line->endValue().toPointF(), QPointF(p.TimeToX(5.0), 0));
  EXPECT_TRUE(p.playback_line_items_.front()->isVisible());
  EXPECT_EQ(d.scroll_animation_, nullptr);
  EXPECT_DOUBLE_EQ(VisibleLeftTime(d), left_before) << "1.0 s is in view: the view stays";

  // Past the right edge the view jumps so that the position is at its left edge.
  d.OnPlaybackPosition(15000, 20000, 1.0);
  EXPECT_NEAR(VisibleLeftTime(d), 15.0, 0.05);
  // An offset moves the line (and the view) back; the stop is passed as it is.
  d.playback_line_offset_ms_ = 500;
  d.OnPlaybackPosition(16000, 20000, 1.0);
  EXPECT_EQ(p.playback_animation_->startValue().toPointF(), QPointF(p.TimeToX(15.5), 0));
  EXPECT_EQ(p.playback_animation_->endValue().toPointF(), QPointF(p.TimeToX(20.0), 0));
  EXPECT_EQ(p.playback_animation_->duration(), 4501);

  // Pausing leaves the line where it is, visible; the next report starts it anew.
  d.OnPlaybackPaused();
  EXPECT_EQ(p.playback_animation_->state(), QAbstractAnimation::Stopped);
  EXPECT_TRUE(p.playback_line_items_.front()->isVisible());
  d.OnPlaybackPosition(17000, 20000, 1.0);
  EXPECT_EQ(p.playback_animation_->state(), QAbstractAnimation::Running);
}

TEST(PlaybackFollowTest, WithoutTheLineTheViewGlidesWithThePosition) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  ShowSong(d);
  d.playback_line_offset_ms_ = 200;
  d.OnPlaybackPosition(4000, 20000, 0.5);
  ASSERT_NE(d.scroll_animation_, nullptr);
  EXPECT_EQ(d.scroll_animation_->duration(), 32002);
  VisibleBounds visible;
  d.VisibleSceneRect(visible);
  const double half = 0.5 * (d.plots_manager_.XToTime(visible.right) - VisibleLeftTime(d));
  EXPECT_NEAR(d.scroll_animation_->startValue().toDouble(), 3.8 + half, 1e-9);
  EXPECT_NEAR(d.scroll_animation_->endValue().toDouble(), 19.8 + half, 1e-9);
  d.OnPlaybackPaused();
  EXPECT_EQ(d.scroll_animation_, nullptr);
}

TEST(PlaybackFollowTest, ANoteLightsItsKeyExactlyWhileItSounds) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  // Key 40 from 2.0 to 2.5 s, key 47 from 2.25 to 2.75 s.
  ShowSong(d, {{40, 2.0}, {47, 2.25}});
  const struct {
    qint64 ms;
    std::vector<int> lit;
  } cases[] = {{1999, {}}, {2000, {40}}, {2300, {40, 47}}, {2499, {40, 47}}, {2500, {47}},
               {2749, {47}}, {2750, {}}};
  for (const auto& c : cases) {
    d.OnPlaybackPosition(c.ms, 20000, 1.0);
    EXPECT_EQ(LitKeys(d), c.lit) << c.ms;
  }
  // The keys follow the position heard, not the offset line.
  d.playback_line_offset_ms_ = 400;
  d.OnPlaybackPosition(2100, 20000, 1.0);
  EXPECT_EQ(LitKeys(d), (std::vector<int>{40}));
  d.OnPlaybackPaused();
  EXPECT_TRUE(LitKeys(d).empty());
  d.OnPlaybackPosition(2100, 20000, 1.0);
  d.OnPlaybackStopped();
  EXPECT_TRUE(LitKeys(d).empty());
  EXPECT_EQ(d.scroll_animation_, nullptr);
}

TEST(PlaybackFollowTest, RegionsAreTheSelectionOrTheViewLessItsScrollBar) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  ShowSong(d);
  internal::PlotsManager& p = d.plots_manager_;
  d.CenterOnTime(8.0);
  VisibleBounds visible;
  d.VisibleSceneRect(visible);
  const QScrollBar* bar = f.plots_view_->verticalScrollBar();
  const double expected_stop =
      p.XToTime(visible.right - (bar->isVisible() ? bar->width() : 0) - 2);
  for (int region : {0, 1, 2}) {
    double start = -1, stop = -1;
    d.PlaybackRange(region, start, stop);
    EXPECT_DOUBLE_EQ(start, p.XToTime(visible.left)) << region;
    EXPECT_DOUBLE_EQ(stop, expected_stop) << region;
  }
  p.selection_areas_.Add(SpectrogramArea(10, 20, 3.0, 4.0));
  p.selection_areas_.Add(SpectrogramArea(30, 40, 12.0, 13.5));
  double start = -1, stop = -1;
  d.PlaybackRange(2, start, stop);
  EXPECT_DOUBLE_EQ(start, 3.0);
  EXPECT_DOUBLE_EQ(stop, 13.5);
}

// Taps with the playback line on: the line stands at the reported position when a report
// arrives, so a tap right after it reads that time.
void TapAt(DisplayManager& d, double seconds) {
  d.OnPlaybackPosition(static_cast<qlonglong>(seconds * 1000 + 0.5), 20000, 1.0);
  d.Tap();
}

TEST(PlaybackFollowTest, TappedMeasuresReplaceTheBeatsInOneUndoStep) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = ShowSong(d);
  d.show_playback_line_ = true;
  const std::vector<Beat> before = job->beats;
  d.plots_manager_.SelectMeasure(20);  // the downbeat at 10.0 s
  QSignalSpy stopped(&d, &DisplayManager::StoppedBeatTapping);
  d.StartTapDownbeats(false);
  ASSERT_TRUE(d.IsTapping());
  TapAt(d, 12.0);
  TapAt(d, 13.6);
  EXPECT_EQ(job->beats.size(), before.size()) << "nothing changes until playback stops";
  d.OnPlaybackStopped();
  EXPECT_FALSE(d.IsTapping());
  EXPECT_EQ(stopped.size(), 1);
  const auto tapped = BeatsFrom(job->beats, 10.0);
  const std::vector<std::pair<int, double>> expected = {
      {1, 10.0}, {2, 10.5}, {3, 11.0}, {4, 11.5}, {1, 12.0},
      {2, 12.4}, {3, 12.8}, {4, 13.2}, {1, 13.6}};
  ASSERT_GE(tapped.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(tapped[i].first, expected[i].first) << i;
    EXPECT_NEAR(tapped[i].second, expected[i].second, 1e-6) << i;
  }
  job->actions.Undo();
  ASSERT_EQ(job->beats.size(), before.size());
  EXPECT_DOUBLE_EQ(job->beats.back().time, before.back().time);
}

// A tap reads the output's played position as the engine took it, carried on by the time
// since: a report that waits in a busy GUI thread's queue does not make the tap early. The
// engine plays into a stand-in sound card; its report waits 300 ms before the display gets it.
TEST(PlaybackFollowTest, ATapCountsTheTimeItsReportWaitedInTheQueue) {
  for (bool line : {true, false}) {
    SCOPED_TRACE(line ? "the playback line on" : "the view gliding");
    EditorFixture f;
    DisplayManager& d = *f.display_;
    ShowSong(d);
    d.show_playback_line_ = line;
    OfflinePlayback offline(playback_fixtures::NoSamples());
    PlaybackManager& playback = offline.Manager();
    QObject::connect(&playback, &PlaybackManager::PositionChanged, &d,
                     &DisplayManager::OnPlaybackPosition, Qt::QueuedConnection);
    playback.SetJob(playback_fixtures::MakeSilentJob(20.0));
    d.plots_manager_.SelectMeasure(20);  // the downbeat at 10.0 s
    d.StartTapDownbeats(false);
    ASSERT_TRUE(d.IsTapping());
    playback.Play(11.0, 20.0);
    OfflineAudioOutput* output = offline.Device().Latest();
    ASSERT_NE(output, nullptr);
    QSignalSpy reports(&playback, &PlaybackManager::PositionChanged);
    output->SetProcessedUSecs(200000);
    emit output->Notify();
    ASSERT_EQ(reports.size(), 1);
    const double heard = reports[0][0].toLongLong() / 1000.0;
    QThread::msleep(300);
    QApplication::processEvents();
    d.Tap();
    ASSERT_EQ(d.tap_count_, 1);
    const double tap = d.pending_tapping_->new_beats.back().time;
    EXPECT_GE(tap, heard + 0.3 - 0.002);
    EXPECT_LT(tap, heard + 0.3 + 2.0);  // however slow the machine, not seconds more
    playback.Stop();
  }
}

// A run armed while the song plays starts at the downbeat of the measure under the playback
// line; without a position heard yet, or armed while stopped, it starts at the selection.
TEST(PlaybackFollowTest, ARunArmedDuringPlayStartsAtTheMeasureUnderTheLine) {
  struct Case {
    const char* name;
    bool at_playback_line;
    double heard;  // seconds; negative: no report yet
    double start;
  };
  // The song has a downbeat every 2 s; the downbeat at 2.0 s is selected.
  const Case cases[] = {
      {"inside a measure", true, 11.3, 10.0},
      {"just past a downbeat", true, 12.02, 12.0},
      {"in the first measure", true, 0.4, 0.0},
      {"no position heard yet", true, -1.0, 2.0},
      {"armed while stopped", false, 11.3, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f;
    DisplayManager& d = *f.display_;
    auto job = ShowSong(d);
    d.show_playback_line_ = true;
    d.plots_manager_.SelectMeasure(4);
    if (c.heard >= 0.0) d.OnPlaybackPosition(static_cast<qlonglong>(c.heard * 1000 + 0.5), 20000, 1.0);
    d.StartTapDownbeats(c.at_playback_line);
    ASSERT_TRUE(d.IsTapping());
    EXPECT_NEAR(d.TapRunLastBeatTime(), c.start, 0.001);
  }
}

// A run whose song plays from elsewhere (resumed, or played from the view) starts at its first
// tap: at the measure that tap closes, the one under it or, for a tap within a measure's first
// beat, the one before. Played from the run's start, the first tap joins onto that start.
TEST(PlaybackFollowTest, AFirstTapWithTheSongFromElsewhereStartsTheRunAtItsMeasure) {
  struct Case {
    const char* name;
    bool from_run_start;
    double tap;
    double start;
  };
  // The song has a downbeat every 2 s; the downbeat at 2.0 s is selected.
  const Case cases[] = {
      {"inside a measure", false, 11.3, 10.0},
      {"a downbeat tapped late", false, 12.2, 10.0},
      {"past the first beat", false, 12.6, 12.0},
      {"before the selected measure", false, 1.5, 0.0},
      {"in the first beat of the song", false, 0.3, 0.0},
      {"played from the run's start", true, 11.3, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f;
    DisplayManager& d = *f.display_;
    auto job = ShowSong(d);
    const std::vector<Beat> before = job->beats;
    d.show_playback_line_ = true;
    d.plots_manager_.SelectMeasure(4);
    d.StartTapDownbeats(false);
    d.ExpectTapPlayback(c.from_run_start);
    TapAt(d, c.tap);
    ASSERT_EQ(d.tap_count_, 1);
    TapAt(d, c.tap + 2.0);
    d.OnPlaybackStopped();
    const size_t start = static_cast<size_t>(c.start / 0.5 + 0.5);
    for (size_t i = 0; i <= start; ++i) EXPECT_DOUBLE_EQ(job->beats[i].time, before[i].time) << "beat " << i;
    EXPECT_EQ(job->beats[start + 4].number, 1);
    EXPECT_NEAR(job->beats[start + 4].time, c.tap, 1e-6);
    EXPECT_NEAR(job->beats[start + 8].time, c.tap + 2.0, 1e-6);
  }
}

// The song after the last tap stays: one measure joins the last tap to the next downbeat of
// the song, and every beat from that downbeat on keeps its time.
TEST(PlaybackFollowTest, TappingReplacesTheBeatsOnlyOverTheTappedSpan) {
  struct Case {
    std::vector<double> taps;
    double joined;  // the song's downbeat the last tap is joined to; 0: none is left
  };
  // From the downbeat at 10.0 s; the song has a downbeat every 2 s up to 20 s.
  const Case cases[] = {
      {{12.0, 14.2}, 16.0},        // the next downbeat is far enough for a measure of its own
      {{11.0}, 12.0},              // a short tapped measure joins the very next downbeat
      {{12.0, 13.6}, 16.0},        // 14.0 lies within half a measure: the tap replaced it
      {{12.0, 14.0}, 16.0},        // a tap right on a downbeat rebuilds the song's measures
      {{13.0, 16.0, 19.0, 19.9}, 0.0},  // tapped up to the song's end: nothing to keep
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "last tap " << c.taps.back());
    EditorFixture f;
    DisplayManager& d = *f.display_;
    auto job = ShowSong(d, {{30, 3.0}, {40, 10.75}, {50, 16.5}, {52, 19.25}});
    d.show_playback_line_ = true;
    const std::vector<Beat> before = job->beats;
    std::vector<std::pair<double, double>> notes_before;
    for (const Note& n : job->note_data.Notes()) {
      notes_before.emplace_back(n.StartPosition().time, n.StopPosition().time);
    }
    d.plots_manager_.SelectMeasure(20);  // the downbeat at 10.0 s
    d.StartTapDownbeats(false);
    for (double t : c.taps) TapAt(d, t);
    d.OnPlaybackStopped();

    const std::vector<Beat>& after = job->beats;
    for (size_t i = 1; i < after.size(); ++i) {
      ASSERT_GE(after[i].time - after[i - 1].time, 0.01) << i;
    }
    // The last tap is a downbeat; the beats after it up to the joined downbeat divide that
    // measure evenly in four.
    const double last = c.taps.back();
    const auto from_last = BeatsFrom(after, last);
    ASSERT_FALSE(from_last.empty());
    EXPECT_EQ(from_last[0].first, 1);
    EXPECT_NEAR(from_last[0].second, last, 1e-6);
    if (c.joined == 0.0) {
      EXPECT_EQ(from_last.size(), 1u) << "the list ends on the last tap";
      continue;
    }
    ASSERT_GE(from_last.size(), 5u);
    for (int i = 1; i < 4; ++i) {
      EXPECT_EQ(from_last[i].first, i + 1);
      EXPECT_NEAR(from_last[i].second, last + i * (c.joined - last) / 4, 1e-9);
    }
    // From the joined downbeat on, the song's beats exactly as they were.
    const auto kept_before = BeatsFrom(before, c.joined);
    const auto kept_after = BeatsFrom(after, c.joined);
    EXPECT_EQ(kept_after, kept_before);
    EXPECT_DOUBLE_EQ(after.back().time, 20.0);
    // No note outside the tapped span moves: the one before it and the two after it.
    const std::vector<Note>& notes = job->note_data.Notes();
    ASSERT_EQ(notes.size(), notes_before.size());
    for (size_t i : {size_t(0), size_t(2), size_t(3)}) {
      EXPECT_DOUBLE_EQ(notes[i].StartPosition().time, notes_before[i].first) << i;
      EXPECT_DOUBLE_EQ(notes[i].StopPosition().time, notes_before[i].second) << i;
    }
    // The measures after the join count as before.
    const int measures_after = static_cast<int>(job->beats_analyzer.measures_.size());
    int tapped_measures = 0;
    for (const auto& beat : BeatsFrom(after, 10.0)) tapped_measures += beat.first == 1 && beat.second < c.joined;
    EXPECT_EQ(measures_after, 5 + tapped_measures + static_cast<int>((20.0 - c.joined) / 2.0 + 0.5));
  }
}

// What the song had in force after the tapped span goes on there: here 3/4 in D major from
// a downbeat inside the span.
TEST(PlaybackFollowTest, TheSongAfterTheTapsKeepsItsKeyAndTimeSignature) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = ShowSong(d);
  std::vector<Beat> beats(job->beats.begin(), job->beats.begin() + 24);  // 4/4 up to 11.5 s
  for (int i = 0; i <= 15; ++i) {
    beats.emplace_back(i % 3 + 1, 12.0 + 0.5 * i, i == 0 ? 3 : 0, 0, 0, i == 0 ? 2 : Beat::kKeyUnchanged);
  }
  job->beats = beats;  // downbeats at 12.0, 13.5, 15.0, 16.5, 18.0 and 19.5 s
  job->beats_analyzer.UpdateMeasures();
  d.show_playback_line_ = true;
  d.plots_manager_.SelectMeasure(20);  // 10.0 s
  d.StartTapDownbeats(false);
  TapAt(d, 12.0);
  TapAt(d, 14.2);
  d.OnPlaybackStopped();
  const BeatsAnalyzer& analyzer = job->beats_analyzer;
  auto beat_at = [&](double t) -> const Beat* {
    for (const Beat& b : job->beats) {
      if (std::abs(b.time - t) < 1e-6) return &b;
    }
    ADD_FAILURE() << "no beat at " << t;
    return &job->beats.front();
  };
  // 15.0 lies within half a tapped measure of 14.2: the join is to 16.5, in three beats.
  const auto joined = BeatsFrom(job->beats, 14.2);
  ASSERT_GE(joined.size(), 4u);
  EXPECT_NEAR(joined[3].second, 16.5, 1e-9);
  for (double t : {14.2, 16.5, 19.5}) {
    EXPECT_EQ(analyzer.TimeSignatureOfBeat(beat_at(t)).first, 3) << t;
    EXPECT_EQ(analyzer.KeySignatureOfBeat(beat_at(t)), 2) << t;
  }
  EXPECT_EQ(analyzer.TimeSignatureOfBeat(beat_at(10.0)).first, 4);
  EXPECT_EQ(analyzer.KeySignatureOfBeat(beat_at(10.0)), 0);
}

TEST(PlaybackFollowTest, InThreeFourEachTapAddsTwoBeatsAndADownbeat) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = ShowSong(d, {}, 3);
  d.show_playback_line_ = true;
  d.plots_manager_.SelectMeasure(6);  // the downbeat at 3.0 s
  d.StartTapDownbeats(false);
  TapAt(d, 4.5);
  d.OnPlaybackStopped();
  const auto tapped = BeatsFrom(job->beats, 3.0);
  ASSERT_GE(tapped.size(), 4u);
  EXPECT_EQ(tapped[1].first, 2);
  EXPECT_NEAR(tapped[1].second, 3.5, 1e-9);
  EXPECT_EQ(tapped[2].first, 3);
  EXPECT_EQ(tapped[3].first, 1);
  EXPECT_NEAR(tapped[3].second, 4.5, 1e-6);
}

TEST(PlaybackFollowTest, TapsReadTheRealPositionAndNeverBreakTheBeatOrder) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = ShowSong(d);
  // The line is off: it stays wherever it was, the position comes from the reports.
  d.show_playback_line_ = false;
  d.plots_manager_.SelectMeasure(20);
  d.StartTapDownbeats(false);
  TapAt(d, 12.0);
  EXPECT_EQ(d.tap_count_, 1);
  // Before the last tapped downbeat, on it, or too close for its beats: refused.
  TapAt(d, 11.0);
  TapAt(d, 12.0);
  TapAt(d, 12.02);
  EXPECT_EQ(d.tap_count_, 1);
  TapAt(d, 14.0);
  EXPECT_EQ(d.tap_count_, 2);
  d.OnPlaybackStopped();
  const auto tapped = BeatsFrom(job->beats, 10.0);
  ASSERT_GE(tapped.size(), 9u);
  EXPECT_NEAR(tapped[4].second, 12.0, 0.02);
  EXPECT_NEAR(tapped[8].second, 14.0, 0.02);
  for (size_t i = 1; i < job->beats.size(); ++i) {
    EXPECT_GE(job->beats[i].time - job->beats[i - 1].time, 0.01) << i;
  }
}

TEST(PlaybackFollowTest, RunsThatCannotBeRecordedEndWithoutAnEdit) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = ShowSong(d);
  const size_t beat_count = job->beats.size();
  QSignalSpy stopped(&d, &DisplayManager::StoppedBeatTapping);
  // No beat selected: no run; a tap only writes its line.
  d.StartTapDownbeats(false);
  EXPECT_FALSE(d.IsTapping());
  d.Tap();
  // Stopped before the first tap: nothing recorded, one signal.
  d.plots_manager_.SelectMeasure(8);
  d.StartTapDownbeats(false);
  ASSERT_TRUE(d.IsTapping());
  d.OnPlaybackStopped();
  EXPECT_FALSE(d.IsTapping());
  EXPECT_EQ(stopped.size(), 1);
  EXPECT_EQ(job->beats.size(), beat_count);
  // A tap while nothing plays reads 0 and records nothing.
  d.StartTapDownbeats(false);
  d.Tap();
  EXPECT_EQ(d.tap_count_, 0);
  // A press on the plots commits pending edits, which abandons the run.
  d.OnPlotsMouseDown(100, 100, Qt::LeftButton, Qt::NoModifier);
  EXPECT_FALSE(d.IsTapping());
  EXPECT_EQ(stopped.size(), 2);
  // A run whose job is replaced ends with it and never reaches the next job.
  d.StartTapDownbeats(false);
  ASSERT_TRUE(d.IsTapping());
  TapAt(d, 6.0);
  auto other = ShowSong(d);
  EXPECT_FALSE(d.IsTapping());
  EXPECT_EQ(stopped.size(), 3);
  d.OnPlaybackStopped();
  EXPECT_EQ(other->beats.size(), beat_count);
  EXPECT_EQ(job->beats.size(), beat_count);
}

}  // namespace
