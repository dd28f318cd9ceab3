// The mouse handlers of the three scenes. Presses are recorded here; what a gesture does
// (selection boxes, drags, clicks that add notes, the note menu) builds on this record.
#include "editor/display/DisplayManager.h"
#include "editor/views/PlotsGraphicsView.h"
#include "model/job/TranscriptionJob.h"
#include "model/tables/PianoKeys.h"

void DisplayManager::OnPlotsMouseDown(double x, double y, Qt::MouseButton button,
                                      Qt::KeyboardModifiers modifiers) {
  Lock lock(mutex_);
  if (!job_ || job_->closed) return;
  if (CommitPendingActions()) return;
  had_selection_box_ = !plots_manager_.selection_areas_.areas.empty();
  press_modifiers_ = static_cast<int>(modifiers);
  press_x_ = static_cast<int>(x);
  press_y_ = static_cast<int>(y);
  pressed_button_ = button;
  drag_started_ = false;
  emit LogStep(QStringLiteral("Plots mouse down: leftBtn=%1, mods=%2")
                   .arg(button == Qt::LeftButton ? 1 : 0)
                   .arg(static_cast<int>(modifiers)));
}

void DisplayManager::OnPlotsMouseMove(double x, double y, Qt::KeyboardModifiers) {
  Lock lock(mutex_);
  if (!plots_manager_.spectrogram_shown_) return;
  if (mouse_down_beat_ && job_) {
    plots_view_->setCursor(Qt::ClosedHandCursor);
    // A beat drag has no threshold: the first move starts it.
    if (!drag_started_) StartBeatDrag();
    drag_started_ = true;
    DragBeats(x);
  } else if (press_x_ >= 0 && !drag_started_ &&
             std::max(std::abs(x - press_x_), std::abs(y - press_y_)) >= drag_threshold_px_) {
    drag_started_ = true;
  }
  if (mouse_down_for_edge_ != kNoNote && drag_edge_ != 0) {
    DragNoteEdge(x, y);
  } else if (mouse_down_for_move_ != kNoNote) {
    DragNotes(x, y);
  } else if (pending_paste_ && job_) {
    FollowPaste(x);
  }
  plots_manager_.PlaceHarmonicLines(x, y);
  const int bin = plots_manager_.YToBin(y);
  const std::vector<double>& frequencies = plots_manager_.spectrogram_->frequencies;
  const double frequency = bin < static_cast<int>(frequencies.size()) ? frequencies[bin] : 0.0;
  emit DisplayCoords(frequency, plots_manager_.XToTime(x), plots_manager_.YToKeyIndex(y), false,
                     false);
}

void DisplayManager::OnPlotsMouseUp(double, double, Qt::MouseButton) {
  Lock lock(mutex_);
  if (plots_manager_.spectrogram_shown_ && job_) CommitPendingActions();
  press_x_ = -1;
  press_y_ = -1;
  pressed_button_ = 0;
}

void DisplayManager::OnMouseLeftScene() {
  Lock lock(mutex_);
  plots_manager_.HideHarmonicLines();
}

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
  emit DisplayCoords(0.0, plots_manager_.XToTime(x), 0, true, false);
  if (press_x_ >= 0 && std::abs(x - press_x_) >= drag_threshold_px_) drag_started_ = true;
}

void DisplayManager::OnTimelineMouseUp(double, double, Qt::MouseButton) {
  Lock lock(mutex_);
  // A click on the ruler leaves the selection as it is and plays nothing.
  press_x_ = -1;
  press_y_ = -1;
  pressed_button_ = 0;
}
