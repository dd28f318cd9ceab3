// Beat markers and the highlight of the selected measure.
#include <QGraphicsRectItem>
#include <QLinearGradient>

#include "editor/items/BeatGraphicsItem.h"
#include "editor/plots/PlotsManager.h"
#include "model/job/TranscriptionJob.h"

namespace internal {

void PlotsManager::DrawBeats() {
  Lock lock(mutex_);
  RemoveItems(beat_items_);
  TranscriptionJob* job = LiveJob();
  if (!job || !job->beats_ready || !spectrogram_shown_) return;
  const std::vector<Beat>& beats = job->beats;
  beat_items_.reserve(beats.size());
  for (const Beat& beat : beats) {
    auto* item = new BeatGraphicsItem(scene_height_, beat.number == 1, ui_scale_);
    ApplyLayer(PlotLayer::Beats, item);
    item->setPos(TimeToX(beat.time), 0);
    beat_items_.push_back(item);
    scene_.addItem(item);
  }
}

void PlotsManager::RepositionBeats(std::set<size_t> beat_idxs) {
  Lock lock(mutex_);
  TranscriptionJob* job = LiveJob();
  if (!job || beat_idxs.empty()) return;
  const size_t first = *beat_idxs.begin();
  if (first > 0) beat_idxs.insert(first - 1);
  for (size_t index : beat_idxs) {
    if (index < beat_items_.size() && index < job->beats.size()) {
      beat_items_[index]->setPos(TimeToX(job->beats[index].time), 0);
    }
  }
  scene_.update();
}

void PlotsManager::DrawMeasureHighlight() {
  Lock lock(mutex_);
  RemoveItems(measure_highlight_items_);
  TranscriptionJob* job = LiveJob();
  if (!job || selected_measure_ < 0 || selected_measure_ >= static_cast<int>(job->beats.size())) {
    return;
  }
  const int width = static_cast<int>(30 * ui_scale_ + 0.5);
  const double x = TimeToX(job->beats[selected_measure_].time);
  QLinearGradient gradient(x - width / 2.0, 0, x + width / 2.0, 0);
  gradient.setColorAt(0, QColor(255, 255, 255, 0));
  gradient.setColorAt(0.5, QColor(255, 255, 255));
  gradient.setColorAt(1, QColor(255, 255, 255, 0));
  QGraphicsRectItem* bar = scene_.addRect(QRectF(x - width / 2.0, 0, width, scene_height_),
                                          QPen(Qt::NoPen), QBrush(gradient));
  ApplyLayer(PlotLayer::MeasureHighlight, bar);
  measure_highlight_items_.push_back(bar);
}

void PlotsManager::SelectMeasure(int beat_index) {
  Lock lock(mutex_);
  selected_measure_ = beat_index;
  DrawMeasureHighlight();
  scene_.update();
  emit BeatSelected();
}

}  // namespace internal
