// The mouse handlers of the timeline scene (the plots' are in DisplayManagerPlotsMouse.cpp,
// the keyboard's in DisplayManagerKeyboard.cpp).
#include "editor/display/DisplayManager.h"
#include "model/job/TranscriptionJob.h"

void DisplayManager::OnTimelineMouseDown(double x, double, Qt::MouseButton button,
                                         Qt::KeyboardModifiers modifiers) {
  Lock lock(mutex_);
  if (!job_) return;
  // A threshold change still under way becomes its own undo step before a selection starts.
  job_->note_data.FinishThresholdSlider();
  press_x_ = static_cast<int>(x);
  press_y_ = 0;
  pressed_button_ = button;
  press_modifiers_ = static_cast<int>(modifiers);
  drag_started_ = false;
  UpdateSelectionBox(x, 0);
}

void DisplayManager::OnTimelineMouseMove(double x, double) {
  Lock lock(mutex_);
  UpdateMouseCoords(x, 0, false, true);
  // A drag along the ruler selects its time range over all 88 keys.
  if (drag_started_ || std::abs(x - press_x_) >= drag_threshold_px_) {
    UpdateSelectionBox(x, plots_manager_.scene_height_);
  }
}

void DisplayManager::OnTimelineMouseUp(double x, double, Qt::MouseButton button) {
  Lock lock(mutex_);
  if (button == select_button_ && button == pressed_button_ && drag_started_) {
    UpdateSelectionBox(x, plots_manager_.scene_height_);
  }
  // A click on the ruler leaves the selection as it is and plays nothing.
  press_x_ = -1;
  press_y_ = -1;
  pressed_button_ = Qt::NoButton;
}
