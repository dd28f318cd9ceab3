// The mouse handlers of the three scenes. Presses are recorded here; what a gesture does
// (selection boxes, drags, clicks that add notes, the note menu) builds on this record.
#include "editor/display/DisplayManager.h"
#include "model/job/TranscriptionJob.h"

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
  const bool selecting = button == select_button_;
  // At the press point the box starts nothing; it begins once the drag passes the tolerance.
  if (selecting) UpdateSelectionBox(x, y);
  emit LogStep(QStringLiteral("Plots mouse down: leftBtn=%1, mods=%2%3")
                   .arg(button == Qt::LeftButton ? 1 : 0)
                   .arg(static_cast<int>(modifiers))
                   .arg(selecting ? QStringLiteral(", updated selection") : QString()));
}

void DisplayManager::OnPlotsMouseMove(double x, double y, Qt::KeyboardModifiers) {
  Lock lock(mutex_);
  if (!plots_manager_.spectrogram_shown_) return;
  if (pressed_button_ == select_button_) UpdateSelectionBox(x, y);
  if (press_x_ >= 0 && !drag_started_ &&
      std::max(std::abs(x - press_x_), std::abs(y - press_y_)) >= drag_threshold_px_) {
    drag_started_ = true;
  }
  UpdateMouseCoords(x, y, false, false);
}

void DisplayManager::UpdateMouseCoords(double x, double y, bool frequency_only, bool time_only) {
  Lock lock(mutex_);
  double frequency = 0.0;
  {
    internal::PlotsManager::Lock plots(plots_manager_.mutex_);
    if (plots_manager_.spectrogram_shown_) {
      const std::vector<double>& frequencies = plots_manager_.spectrogram_->frequencies;
      const int bin = plots_manager_.YToBin(y);
      if (bin >= 0 && bin < static_cast<int>(frequencies.size())) frequency = frequencies[bin];
    }
  }
  const double time = plots_manager_.XToTime(x);
  const int key = plots_manager_.YToKeyIndex(y);
  if (!frequency_only && !time_only) plots_manager_.PlaceHarmonicLines(x, y);
  emit DisplayCoords(frequency, time, key, time_only, frequency_only);
}

void DisplayManager::OnPlotsMouseUp(double x, double y, Qt::MouseButton button) {
  Lock lock(mutex_);
  if (!plots_manager_.spectrogram_shown_ || !job_) return;
  CommitPendingActions();
  if (button == select_button_ && button == pressed_button_) {
    if (drag_started_) {
      UpdateSelectionBox(x, y);
      emit LogStep(QStringLiteral("Plots mouse up: selection updated, SelectedNotes=%1")
                       .arg(SelectedNotes().size()));
    } else {
      plots_manager_.ClearSelection();
      emit SelectionChanged();
      // A right click away from a selection sounds the key under the pointer.
      if (!had_selection_box_) PlayKey(plots_manager_.YToKeyIndex(y));
      emit LogStep(QStringLiteral("Plots mouse up: selection cleared"));
    }
  }
  press_x_ = -1;
  press_y_ = -1;
  pressed_button_ = 0;
}

void DisplayManager::OnMouseLeftScene() {
  Lock lock(mutex_);
  plots_manager_.HideHarmonicLines();
}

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
  pressed_button_ = 0;
}
