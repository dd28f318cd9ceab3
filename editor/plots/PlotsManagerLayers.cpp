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
void ShowAll(const std::vector<T*>& items, bool visible) {
  for (T* item : items) item->setVisible(visible);
}

}  // namespace

void PlotsManager::ApplyLayer(PlotLayer layer, QGraphicsItem* item, const float* probability) {
  Lock lock(mutex_);
  item->setOpacity(layer_opacity_[layer]);
  bool visible = layer_visible_[layer];
  if (layer == PlotLayer::Candidates && probability) {
    visible = visible && *probability >= candidate_threshold_;
  }
  item->setVisible(visible);
  item->setZValue(layer_z_[layer]);
}

void PlotsManager::SetLayerVisible(PlotLayer layer, bool visible) {
  Lock lock(mutex_);
  // In measure mode the beats are what the user edits: a request to hide them is refused.
  if (layer == PlotLayer::Beats && edit_mode_ == EditMode::Measures && !visible) {
    layer_visible_[layer] = true;
    return;
  }
  layer_visible_[layer] = visible;
  // Notes and candidates exist only once the job's notes are drawn; until then only the
  // table changes and the items made later follow it.
  const bool notes_drawn = job_ && !job_->cancelled && job_->notes_drawn;
  switch (layer) {
    case PlotLayer::Background:
      ShowAll(background_items_, visible);
      ShowAll(margin_items_, visible);
      break;
    case PlotLayer::Spectrogram:
      // The grey backdrop goes with the spectrogram; the dark margins stay.
      layer_visible_[PlotLayer::Background] = visible;
      ShowAll(tile_items_, visible);
      ShowAll(background_items_, visible);
      break;
    case PlotLayer::NoteLines: ShowAll(note_line_items_, visible); break;
    case PlotLayer::Candidates:
      if (notes_drawn) {
        for (CandidateGraphicsItem* item : candidate_items_) {
          item->setVisible(visible && item->probability_ >= candidate_threshold_);
        }
      }
      break;
    case PlotLayer::Notes:
      if (notes_drawn) ShowAll(note_items_, visible);
      break;
    case PlotLayer::HarmonicLines: ShowAll(harmonic_line_items_, visible); break;
    case PlotLayer::PlaybackLine:
      if (!playback_line_items_.empty()) playback_line_items_.front()->setVisible(visible);
      break;
    case PlotLayer::SpectrogramArea:
      if (!selection_box_items_.empty()) selection_box_items_.front()->setVisible(visible);
      break;
    case PlotLayer::Beats: ShowAll(beat_items_, visible); break;
    case PlotLayer::MeasureHighlight:
    case PlotLayer::Keyboard:
    case PlotLayer::Timeline: break;
  }
  scene_.update();
}

void PlotsManager::SetEditMode(EditMode mode) {
  Lock lock(mutex_);
  edit_mode_ = mode;
  switch (mode) {
    case EditMode::Notes:
      // Beats under the notes and faint: the notes are what is edited.
      layer_opacity_[PlotLayer::Notes] = note_opacity_note_mode_;
      layer_opacity_[PlotLayer::Candidates] = 1.0;
      layer_opacity_[PlotLayer::Beats] = beat_opacity_note_mode_;
      layer_z_[PlotLayer::Beats] = 3;
      layer_visible_[PlotLayer::MeasureHighlight] = false;
      break;
    case EditMode::Measures:
      if (selected_measure_ < 0 && job_ && job_->beats_ready) SelectMeasure(0);
      layer_opacity_[PlotLayer::Notes] = note_opacity_measure_mode_;
      layer_opacity_[PlotLayer::Candidates] = 0.5;
      layer_opacity_[PlotLayer::Beats] = beat_opacity_measure_mode_;
      layer_visible_[PlotLayer::Beats] = true;
      layer_z_[PlotLayer::Beats] = 10;
      layer_visible_[PlotLayer::MeasureHighlight] = true;
      break;
  }
  if (job_ && !job_->cancelled && job_->notes_drawn) {
    for (NoteGraphicsItem* item : note_items_) ApplyLayer(PlotLayer::Notes, item);
    for (CandidateGraphicsItem* item : candidate_items_) {
      ApplyLayer(PlotLayer::Candidates, item, &item->probability_);
    }
  }
  if (job_ && job_->spectrogram_ready) {
    for (BeatGraphicsItem* item : beat_items_) ApplyLayer(PlotLayer::Beats, item);
    ShowAll(measure_highlight_items_, layer_visible_[PlotLayer::MeasureHighlight]);
  }
  scene_.update();
}

void PlotsManager::SetCandidateThreshold(double threshold) {
  Lock lock(mutex_);
  candidate_threshold_ = static_cast<float>(threshold);
  if (!job_ || job_->cancelled || !job_->notes_drawn) return;
  const bool layer_on = layer_visible_[PlotLayer::Candidates];
  for (CandidateGraphicsItem* item : candidate_items_) {
    item->setVisible(layer_on && static_cast<double>(item->probability_) >= threshold);
  }
  scene_.update();
}

}  // namespace internal
