// The mappings between song time, piano key and plots-scene coordinates. x grows with time
// from the spectrogram's start; y grows downward with key 0 (A0) at the bottom.
#include <algorithm>
#include <cmath>

#include "editor/plots/PlotsManager.h"
#include "model/job/Spectrogram.h"

namespace internal {

namespace {

// A zero scale (an empty viewport) or a zero time step would divide by zero: such a geometry
// maps everything to the origin instead.
double SafeDivide(double numerator, double denominator) {
  return denominator != 0.0 && std::isfinite(denominator) ? numerator / denominator : 0.0;
}

}  // namespace

double PlotsManager::TimeToX(double seconds) {
  Lock lock(mutex_);
  if (!spectrogram_shown_) return 0.0;
  return SafeDivide((seconds - spectrogram_->start_time) * pixels_per_frame_, spectrogram_->time_step);
}

double PlotsManager::XToTime(double x) {
  Lock lock(mutex_);
  if (!spectrogram_shown_) return 0.0;
  return SafeDivide(x, pixels_per_frame_) * spectrogram_->time_step + spectrogram_->start_time;
}

double PlotsManager::KeyToY(double key) {
  Lock lock(mutex_);
  if (!spectrogram_shown_) return 0.0;
  return scene_height_ - (key * spectrogram_->bins_per_key + first_key_bin_) * pixels_per_bin_;
}

double PlotsManager::YToKey(double y) {
  Lock lock(mutex_);
  return SafeDivide(SafeDivide(scene_height_ - y, pixels_per_bin_) - first_key_bin_,
                    spectrogram_->bins_per_key);
}

int PlotsManager::YToKeyIndex(double y) {
  Lock lock(mutex_);
  const int key = static_cast<int>(YToKey(y) + 0.5);
  return std::clamp(key, 0, 87);
}

int PlotsManager::YToBin(double y) {
  Lock lock(mutex_);
  if (!spectrogram_shown_) return 0;
  const int bin = static_cast<int>(SafeDivide(scene_height_ - y, pixels_per_bin_));
  return std::clamp(bin, 0, std::max(0, spectrogram_->bin_count - 1));
}

}  // namespace internal
