// Dragging beats in time: which beats a drag moves, between which anchors, how far the
// dragged beat may go, and the move itself. Only times change; the measures stay.
#include <cmath>
#include <limits>

#include "model/beats/BeatsAnalyzer.h"
#include "model/job/TranscriptionJob.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// How far a beat at `t` moves when the dragged beat goes from x to X with the anchor A
// staying put: linear between them. An anchor at infinity (the ends of the song) stretches
// nothing, so the beat moves rigidly with the dragged one.
double StretchedTime(double t, double x, double X, double A) {
  if (!std::isfinite(A)) return t + (X - x);
  return X + (t - x) * (A - X) / (A - x);
}

// The drag's move of the beats' times: the dragged beat to new_time, the others rigidly with
// it or stretched towards the anchors.
void MoveTimes(std::vector<Beat>& beats, size_t beat_idx, double new_time, bool rigid,
               std::pair<double, double> anchors, const std::set<size_t>& beat_idxs) {
  const double x = beats.at(beat_idx).time;
  for (size_t i : beat_idxs) {
    Beat& beat = beats.at(i);
    if (rigid) {
      beat.time += new_time - x;
    } else if (i == beat_idx) {
      beat.time = new_time;
    } else {
      const double anchor = x > beat.time ? anchors.first : anchors.second;
      beat.time = StretchedTime(beat.time, x, new_time, anchor);
    }
  }
}

}  // namespace

std::set<size_t> BeatsAnalyzer::BeatsMovedWith(size_t beat_idx, bool all_following) const {
  const std::vector<Beat>& beats = Beats();
  std::set<size_t> moved;
  if (all_following) {
    for (size_t i = beat_idx; i < beats.size(); ++i) moved.insert(i);
    return moved;
  }
  const Beat& beat = beats.at(beat_idx);
  if (beat.number != 1) return {beat_idx};
  if (beat_idx + 1 == beats.size()) {
    // The closing beat stretches the inner beats of the last measure with it.
    const int last = static_cast<int>(measures_.size()) - 1;
    if (last >= 0) {
      for (size_t i = 1; i < measures_[last].size(); ++i) moved.insert(BeatIndex(measures_[last][i]));
    }
    moved.insert(beat_idx);
    return moved;
  }
  const int k = beat_measures_.at(beat_idx);
  if (k > 0) {
    for (size_t i = 1; i < measures_[k - 1].size(); ++i) moved.insert(BeatIndex(measures_[k - 1][i]));
  }
  for (const Beat* b : measures_[k]) moved.insert(BeatIndex(b));
  return moved;
}

std::pair<double, double> BeatsAnalyzer::BeatNeighbourTimes(size_t beat_idx) const {
  const std::vector<Beat>& beats = Beats();
  const Beat& beat = beats.at(beat_idx);
  double earlier = -kInfinity, later = kInfinity;
  const bool closing = beat_idx + 1 == beats.size();
  if (beat.number == 1) {
    const int k = beat_measures_.at(beat_idx);
    const int count = static_cast<int>(measures_.size());
    if (k > 0 && k - 1 < count) earlier = measures_[k - 1].front()->time;
    if (k + 1 < count) {
      later = measures_[k + 1].front()->time;
    } else if (!closing) {
      later = beats.back().time;
    }
  } else {
    if (beat_idx > 0) earlier = beats[beat_idx - 1].time;
    if (!closing) later = beats[beat_idx + 1].time;
  }
  return {earlier, later};
}

std::pair<double, double> BeatsAnalyzer::BeatDragLimits(size_t beat_idx,
                                                        std::pair<double, double> anchors,
                                                        bool all_following,
                                                        const std::set<size_t>& moved) const {
  const std::vector<Beat>& beats = Beats();
  const double x = beats.at(beat_idx).time;
  const double s = min_beat_spacing_;
  const double lo = anchors.first, hi = anchors.second;
  double lowest, highest;
  if (all_following) {
    lowest = beat_idx == 0 ? lo : beats[beat_idx - 1].time + s;
    highest = x + 100.0;
  } else {
    lowest = lo + s;
    highest = hi - s;
    for (size_t m : moved) {
      if (m == beat_idx || m >= beats.size()) continue;
      const double tm = beats[m].time;
      const bool below = x > tm;
      const double anchor = below ? lo : hi;
      if (!std::isfinite(anchor)) continue;  // rigid on that side: spacing never changes
      const double span = below ? tm - lo : hi - tm;
      const double ratio = below ? (x - lo) / span : (hi - x) / span;
      for (size_t c : {m + 1, m - 1}) {
        if (c >= beats.size()) continue;  // m - 1 wraps for m = 0
        const double tc = beats[c].time;
        const double shrink = std::abs(1.0 - (below ? tc - lo : hi - tc) / span);
        const double bound = below ? lo + s / shrink * ratio : hi - s / shrink * ratio;
        if (std::isnan(bound)) continue;
        if (below && bound > lowest) lowest = bound;
        if (!below && bound < highest) highest = bound;
      }
    }
  }
  // The dragged beat may always stay where it is.
  if (!(lowest <= x)) lowest = x;
  if (!(highest >= x)) highest = x;
  return {lowest, highest};
}

std::vector<Beat> BeatsAnalyzer::MovedBeats(size_t beat_idx, double new_time, bool rigid,
                                            std::pair<double, double> anchors,
                                            const std::set<size_t>& beat_idxs) const {
  std::vector<Beat> beats = Beats();
  MoveTimes(beats, beat_idx, new_time, rigid, anchors, beat_idxs);
  return beats;
}

void BeatsAnalyzer::MoveBeats(size_t beat_idx, double new_time, bool rigid,
                              std::pair<double, double> anchors,
                              const std::set<size_t>& beat_idxs,
                              const std::set<size_t>& note_idxs, bool final) {
  MoveTimes(Beats(), beat_idx, new_time, rigid, anchors, beat_idxs);
  if (final) {
    job_->note_data.RecomputePositions(SpectrogramArea());
    job_->SetHasUnsavedChanges(true, true);
  } else {
    job_->note_data.RepositionNotes(note_idxs);
  }
  emit RepositionBeats(beat_idxs);
}
