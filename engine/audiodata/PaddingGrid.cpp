#include "engine/audiodata/PaddingGrid.h"

#include <numeric>

namespace decodekit {

namespace {

// The frames on each side of a gap that judge it: two periods of the grid show its phase
// whole. Fewer keep an encoder whose fraction of a slot is rounded (ffmpeg's MP2 keeps it in
// sixteen bits) on one grid over them.
constexpr std::size_t kJudgedFrames = 98;
// Grids of more frames than this no encoder makes at the rates MPEG audio has.
constexpr unsigned kLongestPeriod = 4096;

}  // namespace

PaddingGrid::PaddingGrid(int layer, int samples, int kbps, int rate_hz) : kbps_(kbps) {
  if (rate_hz <= 0 || samples <= 0 || kbps <= 0) return;
  // A frame's slots: bits a second times seconds a frame, over the bits a slot holds.
  const unsigned long long slots_times_rate =
      layer == 1 ? 12000ull * unsigned(kbps) : 125ull * unsigned(samples) * unsigned(kbps);
  const unsigned rate = unsigned(rate_hz);
  const unsigned owed = unsigned(slots_times_rate % rate);
  if (owed == 0) return;
  const unsigned common = std::gcd(owed, rate);
  if (rate / common > kLongestPeriod) return;
  owed_ = owed / common;
  period_ = rate / common;
}

void PaddingGrid::Frame(int kbps, bool padded) {
  if (period_ == 0) return;
  if (kbps != kbps_) {
    period_ = 0;  // VBR: no grid, and no gap is judged
    return;
  }
  // An encoder's first frame may be its tag's (Xing, Info), padded as its own.
  if (!first_seen_) {
    first_seen_ = true;
    return;
  }
  if (gap_open_) {
    after_.push_back(padded);
    if (after_.size() >= kJudgedFrames) Judge();
    return;
  }
  before_.push_back(padded);
  if (before_.size() > kJudgedFrames) before_.erase(before_.begin());
}

void PaddingGrid::Gap(std::size_t most_frames, double at_seconds) {
  if (period_ == 0 || !first_seen_) return;
  if (gap_open_ && after_.empty()) {
    gap_frames_ += most_frames;  // no frame between: one gap
    return;
  }
  if (gap_open_) Judge();
  gap_open_ = true;
  gap_frames_ = most_frames;
  gap_at_ = at_seconds;
}

void PaddingGrid::Restart() {
  if (gap_open_) Judge();
  before_.clear();
  first_seen_ = false;
}

void PaddingGrid::End() {
  if (gap_open_) Judge();
}

void PaddingGrid::Judge() {
  gap_open_ = false;
  if (period_ == 0 || lost_at_ >= 0) return;
  // Frames the gap could hold in place, a whole period or more: any shift fits.
  if (gap_frames_ + 1 < period_ && Fits(before_, 0, {}) && Fits({}, 0, after_)) {
    bool fits = false;
    for (std::size_t skipped = 0; skipped <= gap_frames_ && !fits; ++skipped)
      fits = Fits(before_, skipped, after_);
    if (!fits) lost_at_ = gap_at_;
  }
  before_ = std::move(after_);
  after_.clear();
}

bool PaddingGrid::Fits(const std::vector<bool>& before, std::size_t skipped,
                       const std::vector<bool>& after) const {
  // The encoder's lag behind what the bit rate owes, in 1/period_ of a slot: a frame is
  // padded where the lag cannot pay what it owes, and the padding makes up the rest.
  for (unsigned phase = 0; phase < period_; ++phase) {
    unsigned lag = phase;
    bool fits = true;
    const auto step = [&](bool padded) {
      if ((lag < owed_) != padded) fits = false;
      lag = (lag + period_ - owed_) % period_;
    };
    for (std::size_t i = 0; i < before.size() && fits; ++i) step(before[i]);
    lag = unsigned((lag + (period_ - owed_) * (skipped % period_)) % period_);
    for (std::size_t i = 0; i < after.size() && fits; ++i) step(after[i]);
    if (fits) return true;
  }
  return false;
}

}  // namespace decodekit
