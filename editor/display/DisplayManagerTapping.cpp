// Beat tapping: from the selected beat's measure on (from the measure under the playback
// line for a run armed while the song plays, or whose song plays from elsewhere at its first
// tap), each tap during playback closes one measure of evenly spaced beats ending on a
// downbeat at the tap; when playback stops the run becomes one undoable replacement of the
// beats over the tapped span, joined onto the song's later beats. Also what every stop of
// playback tidies.
#include <QPropertyAnimation>
#include <algorithm>
#include <iostream>

#include "editor/display/DisplayManager.h"
#include "editor/items/PlaybackLineItem.h"
#include "editor/playback/PositionReport.h"
#include "formats/project/ProjectFileLimits.h"
#include "model/beats/BeatNumbering.h"
#include "model/beats/TappedBeats.h"
#include "model/job/TranscriptionJob.h"
#include "model/undo/UndoRedoAction.h"

namespace {

// Tapped beats never come closer than the beat list allows.
constexpr double kMinBeatSpacing = 0.01;
// A play this little after the run's start still plays from it (the view's edge is whole
// pixels).
constexpr double kSameTime = 0.001;

// The downbeat that opens the measure holding `time`; the first beat for a time before every
// downbeat; null for an empty list.
const Beat* DownbeatAtOrBefore(const std::vector<Beat>& beats, double time) {
  if (beats.empty()) return nullptr;
  const Beat* found = &beats.front();
  for (const Beat& beat : beats) {
    if (beat.time > time) break;
    if (beat.number == 1) found = &beat;
  }
  return found;
}

// The downbeat of the measure that a first tap at `time` closes: the measure under it, or
// the one before when the tap lies within that measure's first beat (a downbeat tapped a
// little late); null for an empty list.
const Beat* MeasureClosedAt(const std::vector<Beat>& beats, double time) {
  const Beat* found = DownbeatAtOrBefore(beats, time);
  if (!found || found == &beats.front()) return found;
  const Beat* next = found + 1;
  if (next != beats.data() + beats.size() && time < next->time) {
    found = DownbeatAtOrBefore(beats, (found - 1)->time);
  }
  return found;
}

}  // namespace

void DisplayManager::StartTapDownbeats(bool at_playback_line) {
  Lock lock(mutex_);
  pending_tapping_.reset();
  tapping_job_.reset();
  tap_restart_pending_ = false;
  if (!job_ || !job_->IsEditable()) return;
  const std::vector<Beat>& beats = job_->beats;
  // A run armed while the song plays starts where the musician hears it, not at a selection
  // that may lie far back: the beats before that measure stay as they are.
  const double heard = at_playback_line ? TapTime() : 0.0;
  const Beat* start = heard > 0.0 ? DownbeatAtOrBefore(beats, heard) : nullptr;
  if (!start) start = plots_manager_.SelectedMeasureBeat();
  if (!start) return;
  pending_tapping_ = job_->MakeAction(SET_BEATS);
  tapping_job_ = job_;
  tap_count_ = 0;
  // Played while armed without a place heard yet, the song plays from elsewhere.
  tap_joins_start_ = !at_playback_line || heard > 0.0;
  StartTapRunAt(start);
}

void DisplayManager::StartTapRunAt(const Beat* start) {
  const std::vector<Beat>& beats = job_->beats;
  // A run starts on a downbeat whatever beat of the measure was chosen: the tapped measures
  // then count 1, 2, .. as the measure model and the project file require.
  start = DownbeatAtOrBefore(beats, start->time);
  tap_beats_per_measure_ = job_->beats_analyzer.TimeSignatureOfBeat(start).first;
  const size_t last = job_->beats_analyzer.BeatIndex(start);
  pending_tapping_->new_beats.assign(beats.begin(), beats.begin() + last + 1);
}

void DisplayManager::ExpectTapPlayback(bool from_run_start, bool replaces_output) {
  Lock lock(mutex_);
  if (!pending_tapping_ || tap_count_ > 0) return;
  if (replaces_output) tap_restart_pending_ = true;
  tap_joins_start_ = from_run_start;
}

void DisplayManager::ExpectTapPlaybackFrom(double start_time, bool replaces_output) {
  Lock lock(mutex_);
  if (!pending_tapping_ || pending_tapping_->new_beats.empty()) return;
  // Before the first tap the run's beats end on its start, after the song's beats before it.
  const std::vector<Beat>& run = pending_tapping_->new_beats;
  const bool after_beat_before = run.size() < 2 || start_time > run[run.size() - 2].time;
  const bool from_run_start = after_beat_before && start_time <= run.back().time + kSameTime;
  ExpectTapPlayback(from_run_start, replaces_output);
}

double DisplayManager::TapRunLastBeatTime() {
  Lock lock(mutex_);
  if (!pending_tapping_ || pending_tapping_->new_beats.empty()) return -1.0;
  return pending_tapping_->new_beats.back().time;
}

bool DisplayManager::TapRunFitsBefore(double song_stop, double shortest_play) {
  Lock lock(mutex_);
  if (!job_ || !pending_tapping_ || pending_tapping_->new_beats.empty()) return false;
  const double start = pending_tapping_->new_beats.back().time;
  // One beat of the run's first measure: to the song's next beat, or past its last beat the
  // spacing before it.
  const std::vector<Beat>& beats = job_->beats;
  double beat = 0.0;
  for (size_t i = 0; i < beats.size(); ++i) {
    if (beats[i].time > start + kSameTime) {
      beat = beats[i].time - start;
      break;
    }
    if (i + 1 == beats.size() && i > 0) beat = beats[i].time - beats[i - 1].time;
  }
  const double left = song_stop - start;
  return left >= shortest_play && left >= beat;
}

double DisplayManager::TapTime() {
  // The last report's played position carried on at the playback rate, less the line's
  // offset, as the line shows it. The engine's report says when it took the position: carried
  // on from then, a report that waited in a busy queue makes no tap early, where the line
  // starts moving only once the report arrives.
  const auto carried_on = [this] {
    const double since_ms = static_cast<double>(SteadyNowNs() - heard_at_ns_) / 1e6;
    const double heard_ms = heard_position_ms_ + std::max(0.0, since_ms) * heard_rate_;
    return (heard_ms - playback_line_offset_ms_) / 1000.0;
  };
  if (heard_position_ms_ >= 0 && heard_taken_by_engine_) return carried_on();
  {
    internal::PlotsManager::Lock plots(plots_manager_.mutex_);
    const bool line_moves =
        plots_manager_.playback_animation_ &&
        plots_manager_.playback_animation_->state() == QAbstractAnimation::Running;
    if (line_moves && !plots_manager_.playback_line_items_.empty()) {
      return plots_manager_.XToTime(plots_manager_.playback_line_items_.front()->pos().x());
    }
  }
  // With the line off (or not moving) the line's place is stale.
  return heard_position_ms_ >= 0 ? carried_on() : 0.0;
}

void DisplayManager::Tap(double pressed_ago) {
  Lock lock(mutex_);
  // The song played on at the playback rate while the key waited.
  const double heard = TapTime();
  const double tap = heard > 0.0 ? std::max(heard - pressed_ago * heard_rate_, 1e-3) : heard;
  std::cout << "Tapped: " << tap << std::endl;
  if (tap == 0.0 || !job_ || !pending_tapping_ || tapping_job_.lock() != job_) return;
  // Past the song's end nothing sounds to tap to: an output that has not yet told its end
  // still plays nothing there.
  if (tap > job_->stop_time) return;
  // The song plays from somewhere other than the run's start (resumed, or played from the
  // view): the run starts at the measure this tap closes, as one armed there would, and the
  // beats before it stay.
  if (tap_count_ == 0 && !tap_joins_start_) {
    const Beat* start = MeasureClosedAt(job_->beats, tap);
    if (start) StartTapRunAt(start);
    tap_joins_start_ = true;
  }
  std::vector<Beat>& beats = pending_tapping_->new_beats;
  const int n = tap_beats_per_measure_;
  if (beats.empty() || n <= 0) return;
  const double last = beats.back().time;
  const double step = (tap - last) / n;
  // A tap at or before the last beat, or so soon that the beats between would crowd, cannot
  // close a measure: it is refused and the list keeps its order.
  if (!(step >= kMinBeatSpacing)) return;
  for (int i = 2; i <= n + 1; ++i) {
    beats.emplace_back(i <= n ? i : 1, last + (i - 1) * step);
  }
  ++tap_count_;
}

void DisplayManager::StopBeatTapping() {
  Lock lock(mutex_);
  pending_tapping_.reset();
  tapping_job_.reset();
  tap_restart_pending_ = false;
  emit StoppedBeatTapping();
}

bool DisplayManager::IsTapping() const { return pending_tapping_ != nullptr; }

void DisplayManager::OnPlaybackStopped() {
  Lock lock(mutex_);
  // The stop of the output that a restart for tapping replaced: the run goes on.
  const bool replaced_output = tap_restart_pending_;
  tap_restart_pending_ = false;
  if (pending_tapping_ && !replaced_output) {
    // Recorded only in the job it was started on.
    if (job_ && tapping_job_.lock() == job_ && pending_tapping_->new_beats.size() >= 2 &&
        tap_count_ > 0) {
      auto action = std::make_shared<UndoRedoAction>(*pending_tapping_);
      // Only the tapped span changes: the snapshot holds the song's beats as they were.
      action->new_beats =
          JoinTappedBeats(pending_tapping_->new_beats, pending_tapping_->beats, kMinBeatSpacing);
      // Never beats that the project file refuses to store where the song's could be stored,
      // nor measures that do not count where the song's do.
      const auto storable = [this](const std::vector<Beat>& beats) {
        return project_limits::BeatsStorable(beats, job_->start_time, job_->stop_time);
      };
      const auto counts = [](const std::vector<Beat>& beats) {
        return BeatsCountInMeasures(beats, project_limits::kMaxBeatsPerMeasure);
      };
      const std::vector<Beat>& song = pending_tapping_->beats;
      if ((storable(action->new_beats) || !storable(song)) &&
          (counts(action->new_beats) || !counts(song))) {
        job_->actions.DoAction(action);
      } else {
        std::cout << "Tapping run dropped: a project file could not store its beats" << std::endl;
        emit TapRunNotKept();
      }
      pending_tapping_.reset();
      tapping_job_.reset();
      emit StoppedBeatTapping();
    } else {
      StopBeatTapping();
    }
  }
  heard_position_ms_ = -1;
  plots_manager_.SetLayerVisible(PlotLayer::PlaybackLine, false);
  timeline_.layer_visible_[PlotLayer::PlaybackLine] = false;
  timeline_.scene_.update();
  {
    internal::PlotsManager::Lock plots(plots_manager_.mutex_);
    if (plots_manager_.playback_animation_) plots_manager_.playback_animation_->stop();
  }
  HighlightKeys(keyboard_, {});
  StopScrollAnimation();
}
