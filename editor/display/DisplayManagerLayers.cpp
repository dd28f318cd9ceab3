// Layer switches, opacities, edit mode and the candidate threshold, as the window's
// controls set them.
#include <QGraphicsPixmapItem>
#include <QGraphicsView>

#include "editor/display/DisplayManager.h"
#include "editor/items/BeatNumberGraphicsItem.h"
#include "editor/items/NoteGraphicsItem.h"
#include "editor/views/SideGraphicsView.h"

// Applies the window's layer controls at once and keeps their values for later redraws. The
// keyboard and timeline layers are whole side views, and time_vertical_ decides which widget holds
// which; the other layers are switched in the plots manager and noted in the timeline. The show
// flags matter beyond this call, because UpdateLayout sets both views' visibility from them again.
void DisplayManager::SetLayerVisible(PlotLayer layer, bool visible) {
  Lock lock(mutex_);
  QGraphicsView* keyboard_view = time_vertical_ ? below_view_ : beside_view_;
  QGraphicsView* timeline_view = time_vertical_ ? beside_view_ : below_view_;
  if (layer == PlotLayer::Keyboard) {
    show_keyboard_ = visible;
    keyboard_view->setVisible(visible);
  } else if (layer == PlotLayer::Timeline) {
    show_timeline_ = visible;
    // Shown at once; the next layout hides it again while no spectrogram is shown.
    timeline_view->setVisible(visible);
  } else {
    plots_manager_.SetLayerVisible(layer, visible);
    timeline_.layer_visible_[layer] = visible;
    if (layer == PlotLayer::Beats) {
      for (internal::BeatNumberGraphicsItem* item : timeline_.measure_numbers_) {
        item->setVisible(visible);
      }
    }
  }
  timeline_.scene_.update();
}

// The opacity is stored for whichever layer is given, but only spectrogram tiles and note items
// have it pushed onto them here; the other layers get just the scene update.
void DisplayManager::SetLayerOpacity(PlotLayer layer, double opacity) {
  Lock lock(mutex_);
  internal::PlotsManager::Lock plots(plots_manager_.mutex_);
  plots_manager_.layer_opacity_[layer] = opacity;
  if (layer == PlotLayer::Spectrogram) {
    for (QGraphicsPixmapItem* item : plots_manager_.tile_items_) item->setOpacity(opacity);
  } else if (layer == PlotLayer::Notes) {
    for (internal::NoteGraphicsItem* item : plots_manager_.note_items_) item->setOpacity(opacity);
  }
  plots_manager_.scene_.update();
}

void DisplayManager::SetEditMode(EditMode mode) {
  Lock lock(mutex_);
  // The plots manager keeps its own mode, so both are set under one lock and stay in step.
  plots_manager_.SetEditMode(mode);
  edit_mode_ = mode;
}

void DisplayManager::SetCandidateThreshold(double threshold) {
  Lock lock(mutex_);
  plots_manager_.SetCandidateThreshold(threshold);
}
