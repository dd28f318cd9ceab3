/*
 * Answers the queries of a beat drag with fixed results: no other beat moves along, the neighbours
 * set no bound, and the limits collapse to the beat's own time. Each method still looks the beat
 * up by its index, even where the result is discarded.
 */
#include <limits>

#include "model/BeatsAnalyzer.h"
#include "model/TranscriptionJob.h"

// Placeholders: a drag moves nothing and keeps the dragged beat where it is.

std::set<size_t> BeatsAnalyzer::BeatsMovedWith(size_t beat_idx, bool all_following) const {
  (void)Beats().at(beat_idx);
  (void)all_following;
  return {};
}

std::pair<double, double> BeatsAnalyzer::BeatNeighbourTimes(size_t beat_idx) const {
  (void)Beats().at(beat_idx);
  // Every finite time lies strictly between these two values.
  const double inf = std::numeric_limits<double>::infinity();
  return {-inf, inf};
}

std::pair<double, double> BeatsAnalyzer::BeatDragLimits(size_t beat_idx,
                                                        std::pair<double, double> anchors,
                                                        bool all_following,
                                                        const std::set<size_t>& moved) const {
  (void)anchors;
  (void)all_following;
  (void)moved;
  const double time = Beats().at(beat_idx).time;
  // Lower and upper limit are equal: a beat at 2.5 gives the pair 2.5 and 2.5.
  return {time, time};
}

void BeatsAnalyzer::MoveBeats(size_t beat_idx, double new_time, bool rigid,
                              std::pair<double, double> anchors,
                              const std::set<size_t>& beat_idxs,
                              const std::set<size_t>& note_idxs, bool final) {
  (void)Beats().at(beat_idx);
  (void)new_time;
  (void)rigid;
  (void)anchors;
  (void)beat_idxs;
  (void)note_idxs;
  (void)final;
}
