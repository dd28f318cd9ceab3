// The note selection as the window and the three scenes drive it: selection boxes drawn by
// dragging, select all, and the triplet toggle on the selected notes.
#include "editor/display/DisplayManager.h"
#include "model/job/TranscriptionJob.h"
#include "model/undo/UndoRedoAction.h"

void DisplayManager::UpdateSelectionBox(double x, double y) {
  Lock lock(mutex_);
  internal::PlotsManager& plots = plots_manager_;
  {
    internal::PlotsManager::Lock plots_lock(plots.mutex_);
    if (!plots.spectrogram_shown_ || !job_) return;
  }
  if (press_x_ == -1 && press_y_ == -1) return;
  // A press on a beat or on a note's edge starts a drag of it, never a box.
  if (mouse_down_beat_ || mouse_down_for_edge_ != kNoNote) return;
  SpectrogramAreaList& areas = plots.selection_areas_;
  if (!drag_started_) {
    if (std::abs(x - press_x_) < drag_threshold_px_ && std::abs(y - press_y_) < drag_threshold_px_) {
      return;
    }
    drag_started_ = true;
    // Ctrl at the press adds a box; otherwise the new box replaces the others.
    if (!(press_modifiers_ & Qt::ControlModifier)) areas = SpectrogramAreaList();
    areas.Add(SpectrogramArea(0, 0, 0, 0));
  }
  if (areas.areas.empty()) return;
  SpectrogramArea& area = areas.areas.back();
  area.start = plots.XToTime(std::min<double>(x, press_x_));
  area.stop = plots.XToTime(std::max<double>(x, press_x_));
  // Scene y grows downward while keys grow upward.
  area.key_low = plots.YToKey(std::max<double>(y, press_y_));
  area.key_high = plots.YToKey(std::min<double>(y, press_y_));
  areas.RecomputeBounds();
  plots.UpdateSelectedNotes();
  {
    internal::PlotsManager::Lock plots_lock(plots.mutex_);
    plots.SetLayerVisible(PlotLayer::SpectrogramArea, true);
    plots.scene_.update();
  }
  plots.RedrawSelectionBoxes();
  emit SelectionChanged();
}

void DisplayManager::SelectAll() {
  Lock lock(mutex_);
  plots_manager_.SelectAll();
}

const std::vector<Note*>& DisplayManager::SelectedNotes() {
  Lock lock(mutex_);
  internal::PlotsManager::Lock plots(plots_manager_.mutex_);
  return plots_manager_.selected_notes_;
}

const SpectrogramAreaList& DisplayManager::SelectionAreas() {
  Lock lock(mutex_);
  return plots_manager_.selection_areas_;
}

bool DisplayManager::HasSelectionBox() {
  Lock lock(mutex_);
  return !plots_manager_.selection_areas_.areas.empty();
}

bool DisplayManager::SelectionHasTriplets() {
  Lock lock(mutex_);
  internal::PlotsManager::Lock plots(plots_manager_.mutex_);
  return !plots_manager_.selected_triplets_.empty();
}

bool DisplayManager::HasPreparedTripletAction() {
  Lock lock(mutex_);
  internal::PlotsManager::Lock plots(plots_manager_.mutex_);
  return plots_manager_.triplet_action_ != nullptr;
}

void DisplayManager::ClearSelectedTriplets() {
  Lock lock(mutex_);
  {
    internal::PlotsManager::Lock plots(plots_manager_.mutex_);
    if (!plots_manager_.selected_triplets_.empty() && plots_manager_.job_) {
      // Every note of each touched triplet leaves it, selected or not, in one undo step.
      std::set<const Triplet*> triplets;
      for (const std::shared_ptr<Triplet>& triplet : plots_manager_.selected_triplets_) {
        triplets.insert(triplet.get());
      }
      plots_manager_.job_->note_data.ClearTriplets(triplets);
      plots_manager_.UpdateTripletState();
    }
  }
  emit SelectionChanged();
}

void DisplayManager::MakeSelectedTriplet() {
  Lock lock(mutex_);
  {
    internal::PlotsManager::Lock plots(plots_manager_.mutex_);
    TranscriptionJob* job = plots_manager_.job_.get();
    if (job && !job->cancelled && plots_manager_.triplet_action_) {
      // The prepared action is given away: the data change it causes prepares the next state.
      std::shared_ptr<UndoRedoAction> action = plots_manager_.triplet_action_;
      job->actions.DoAction(action);
    }
  }
  emit SelectionChanged();
}

void DisplayManager::ToggleTriplets() {
  Lock lock(mutex_);
  CommitPendingActions();
  if (SelectionHasTriplets()) {
    ClearSelectedTriplets();
  } else if (HasPreparedTripletAction()) {
    MakeSelectedTriplet();
  }
}
