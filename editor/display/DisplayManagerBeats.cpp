// Beats and the measure selection: redraws after beat edits, marker moves while beats are
// dragged, and the selected measure as the window reads it.
#include "editor/display/DisplayManager.h"
#include "editor/items/BeatNumberGraphicsItem.h"
#include "model/job/TranscriptionJob.h"

void DisplayManager::RedrawBeats() {
  Lock lock(mutex_);
  // While a beat is held the scene must not change under the pointer: margins stay.
  if (!mouse_down_beat_) {
    const std::pair<int, int> margins = PlotMargins();
    plots_manager_.SetMargins(margins.first, margins.second);
    timeline_.margin_before_px_ = margins.first + timeline_margin_px_;
    timeline_.margin_after_px_ = margins.second + timeline_margin_px_;
  }
  plots_manager_.DrawBeats();
  plots_manager_.DrawMeasureHighlight();
  plots_manager_.scene_.update();
  RedrawTimeline(timeline_, job_);
}

void DisplayManager::OnRedrawBeats() {
  Lock lock(mutex_);
  if (!job_) return;
  const int beat_count = static_cast<int>(job_->beats.size());
  if (SelectedMeasureIndex() >= beat_count) plots_manager_.SelectMeasure(beat_count - 1);
  RedrawBeats();
  emit BeatSelected();
}

void DisplayManager::OnRepositionBeats(std::set<size_t> beat_idxs) {
  Lock lock(mutex_);
  if (!job_) return;
  plots_manager_.RepositionBeats(beat_idxs);
  plots_manager_.scene_.update();
  // The ruler's numbers follow every downbeat, moved or not.
  size_t k = 0;
  for (const Beat& beat : job_->beats) {
    if (beat.number != 1) continue;
    if (k >= timeline_.measure_numbers_.size()) break;
    timeline_.measure_numbers_[k++]->setPos(
        (beat.time - timeline_.start_time_) * timeline_.px_per_second_, 0);
  }
  timeline_.scene_.update();
}

const Beat* DisplayManager::SelectedMeasureBeat() {
  Lock lock(mutex_);
  return plots_manager_.SelectedMeasureBeat();
}

int DisplayManager::SelectedMeasureIndex() {
  Lock lock(mutex_);
  internal::PlotsManager::Lock plots(plots_manager_.mutex_);
  return plots_manager_.selected_measure_;
}
