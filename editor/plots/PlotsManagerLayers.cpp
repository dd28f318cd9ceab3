// Layer tables and edit modes: they change the visibility, opacity and stacking of items
// already drawn, never the items themselves.
#include <QGraphicsItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>

#include "editor/items/BeatGraphicsItem.h"
#include "editor/items/CandidateGraphicsItem.h"
#include "editor/items/NoteGraphicsItem.h"
#include "editor/items/PlaybackLineItem.h"
#include "editor/plots/PlotsManager.h"
#include "model/job/TranscriptionJob.h"

namespace internal {

namespace {

template <typename T>
void ApplyToAll(PlotsManager& plots, PlotLayer layer, const std::vector<T*>& items) {
  for (T* item : items) plots.ApplyLayer(layer, item);
}

}  // namespace

void PlotsManager::ApplyLayer(PlotLayer layer, QGraphicsItem* item, double probability) {
  Lock lock(mutex_);
  item->setOpacity(layer_opacity_[layer]);
  bool visible = layer_visible_[layer];
  if (layer == PlotLayer::Candidates) visible = visible && probability >= candidate_threshold_;
  item->setVisible(visible);
  item->setZValue(layer_z_[layer]);
}

void PlotsManager::SetLayerVisible(PlotLayer layer, bool visible) {
  Lock lock(mutex_);
  // In measure mode the beats are what the user edits, so they stay shown.
  if (layer == PlotLayer::Beats && edit_mode_ == EditMode::Measures) visible = true;
  layer_visible_[layer] = visible;
  const bool notes_drawn = job_ && job_->notes_drawn;
  switch (layer) {
    case PlotLayer::Spectrogram:
      // The grey background only shows where the spectrogram is off.
      layer_visible_[PlotLayer::Background] = visible;
      ApplyToAll(*this, PlotLayer::Background, background_items_);
      ApplyToAll(*this, PlotLayer::Spectrogram, tile_items_);
      break;
    case PlotLayer::Background: ApplyToAll(*this, layer, background_items_); break;
    case PlotLayer::NoteLines: ApplyToAll(*this, layer, note_line_items_); break;
    case PlotLayer::Notes:
      if (notes_drawn) ApplyToAll(*this, layer, note_items_);
      break;
    case PlotLayer::Candidates:
      if (notes_drawn) {
        for (CandidateGraphicsItem* item : candidate_items_) {
          ApplyLayer(layer, item, item->probability_);
        }
      }
      break;
    case PlotLayer::HarmonicLines: ApplyToAll(*this, layer, harmonic_line_items_); break;
    case PlotLayer::PlaybackLine: ApplyToAll(*this, layer, playback_line_items_); break;
    case PlotLayer::SpectrogramArea: ApplyToAll(*this, layer, selection_box_items_); break;
    case PlotLayer::Beats: ApplyToAll(*this, layer, beat_items_); break;
    case PlotLayer::MeasureHighlight: ApplyToAll(*this, layer, measure_highlight_items_); break;
    case PlotLayer::Keyboard:
    case PlotLayer::Timeline: break;
  }
  scene_.update();
}

void PlotsManager::SetEditMode(EditMode mode) {
  Lock lock(mutex_);
  edit_mode_ = mode;
  if (mode == EditMode::Notes) {
    layer_opacity_[PlotLayer::Notes] = note_opacity_note_mode_;
    layer_opacity_[PlotLayer::Candidates] = 1.0;
    layer_opacity_[PlotLayer::Beats] = beat_opacity_note_mode_;
    layer_z_[PlotLayer::Beats] = 3;
    layer_visible_[PlotLayer::MeasureHighlight] = false;
  } else {
    if (selected_measure_ < 0 && job_ && job_->beats_ready) SelectMeasure(0);
    layer_opacity_[PlotLayer::Notes] = note_opacity_measure_mode_;
    layer_opacity_[PlotLayer::Candidates] = 0.5;
    layer_opacity_[PlotLayer::Beats] = beat_opacity_measure_mode_;
    layer_visible_[PlotLayer::Beats] = true;
    layer_z_[PlotLayer::Beats] = 10;
    layer_visible_[PlotLayer::MeasureHighlight] = true;
  }
  ApplyToAll(*this, PlotLayer::Notes, note_items_);
  for (CandidateGraphicsItem* item : candidate_items_) {
    ApplyLayer(PlotLayer::Candidates, item, item->probability_);
  }
  ApplyToAll(*this, PlotLayer::Beats, beat_items_);
  ApplyToAll(*this, PlotLayer::MeasureHighlight, measure_highlight_items_);
  scene_.update();
}

void PlotsManager::SetCandidateThreshold(double threshold) {
  Lock lock(mutex_);
  candidate_threshold_ = static_cast<float>(threshold);
  if (job_ && job_->notes_drawn) {
    for (CandidateGraphicsItem* item : candidate_items_) {
      ApplyLayer(PlotLayer::Candidates, item, item->probability_);
    }
  }
  scene_.update();
}

}  // namespace internal
