#include "engine/containers/RepeatedConfigFrames.h"

namespace decodekit {

void RepeatedConfigFrames::Frame(bool carries_format) {
  if (seen_) ++since_;
  if (!carries_format) return;
  if (gap_open_) {
    gap_open_ = false;
    // On the period, counting the frames the gap's bytes could have held in place; one that
    // carried the format among them (its header damaged) puts this one a period later.
    const std::size_t after = since_ - before_gap_;
    bool fits = false;
    for (std::size_t held = 0; held <= gap_frames_ && !fits && after <= period_; ++held)
      fits = (since_ + held) % period_ == 0;
    if (!fits && lost_at_ < 0) lost_at_ = gap_at_;
    // The spacing across the gap is no writer's.
    spacing_ = 0;
  } else if (seen_) {
    // A period is a spacing seen twice running with no gap between.
    period_ = since_ == spacing_ ? since_ : period_ == since_ ? period_ : 0;
    spacing_ = since_;
  }
  seen_ = true;
  since_ = 0;
}

void RepeatedConfigFrames::Gap(std::size_t most_frames, double at_seconds) {
  if (gap_open_) {
    gap_frames_ += most_frames;  // another before the next frame carrying the format: one gap
    return;
  }
  if (period_ == 0 || !seen_) return;
  gap_open_ = true;
  before_gap_ = since_;
  gap_frames_ = most_frames;
  gap_at_ = at_seconds;
}

void RepeatedConfigFrames::Restart() {
  seen_ = false;
  since_ = 0;
  spacing_ = 0;
  period_ = 0;
  gap_open_ = false;
}

}  // namespace decodekit
