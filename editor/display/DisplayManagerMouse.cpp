// The mouse handlers of the keyboard and the timeline scenes (the plots' are in
// DisplayManagerPlotsMouse.cpp).
#include "editor/display/DisplayManager.h"
#include "editor/views/PlotsGraphicsView.h"
#include "model/job/TranscriptionJob.h"
#include "model/tables/PianoKeys.h"

void DisplayManager::OnKeyboardMouseDown(double x, double, Qt::MouseButton,
                                         Qt::KeyboardModifiers modifiers) {
  Lock lock(mutex_);
  if (!job_ || !job_->spectrogram_ready) return;
  press_x_ = static_cast<int>(plots_manager_.scene_left_);
  press_y_ = static_cast<int>(key_extent_px_ - x);
  press_modifiers_ = static_cast<int>(modifiers);
  drag_started_ = false;
}

void DisplayManager::OnKeyboardMouseMove(double x, double) {
  Lock lock(mutex_);
  const int key = plots_manager_.YToKeyIndex(key_extent_px_ - x);
  emit DisplayCoords(key_frequencies[key], 0.0, key, false, true);
}

void DisplayManager::OnKeyboardMouseUp(double x, double y, Qt::MouseButton) {
  Lock lock(mutex_);
  if (!drag_started_) {
    double key_position = key_extent_px_ - x;
    int key = plots_manager_.YToKeyIndex(key_position);
    // Beyond the black keys' depth only a white key can be under the pointer.
    if (y > keyboard_.black_key_fraction_ * keyboard_.depth_px_ && (key % 12 == 1 || key % 12 == 4 ||
        key % 12 == 6 || key % 12 == 9 || key % 12 == 11)) {
      const double centre = keyboard_.a0_centre_px_ + key * keyboard_.key_pitch_px_;
      key += x < centre ? -1 : 1;
    }
    if (key >= 0 && key <= 87) PlayKey(key);
  }
  if (job_ && job_->spectrogram_ready) {
    press_x_ = -1;
    press_y_ = -1;
  }
}

void DisplayManager::OnTimelineMouseDown(double x, double, Qt::MouseButton button,
                                         Qt::KeyboardModifiers modifiers) {
  Lock lock(mutex_);
  if (!job_) return;
  // A threshold change still under way becomes its own undo step before anything else.
  job_->note_data.FinishThresholdSlider();
  press_x_ = static_cast<int>(x);
  press_y_ = 0;
  pressed_button_ = button;
  press_modifiers_ = static_cast<int>(modifiers);
  drag_started_ = false;
}

void DisplayManager::OnTimelineMouseMove(double x, double) {
  Lock lock(mutex_);
  UpdateMouseCoords(x, 0, false, true);
  if (press_x_ >= 0 && std::abs(x - press_x_) >= drag_threshold_px_) drag_started_ = true;
}

void DisplayManager::OnTimelineMouseUp(double, double, Qt::MouseButton) {
  Lock lock(mutex_);
  // A click on the ruler leaves the selection as it is and plays nothing.
  press_x_ = -1;
  press_y_ = -1;
  pressed_button_ = 0;
}
