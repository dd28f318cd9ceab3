// Where a song's view begins: its start at the left edge, and the view moved along the time
// axis only.
#include <QGraphicsView>

#include "editor/display/DisplayManager.h"
#include "editor/items/BeatMarkerStyle.h"
#include "editor/views/PlotsGraphicsView.h"

void DisplayManager::ShowSongStart() {
  Lock lock(mutex_);
  if (!shown_spectrogram_) return;
  const double start_x = plots_manager_.TimeToX(shown_spectrogram_->start_time);
  const double key_y = plots_manager_.KeyToY(44.0);
  const int lead = SongStartLead();
  // The time the viewport itself shows: the view's whole rectangle also holds its frame and
  // scroll bar, and the lead came out short by half of them, cutting the first number.
  const QRectF shown = plots_view_->mapToScene(plots_view_->viewport()->rect()).boundingRect();
  plots_view_->centerOn(start_x - lead + 0.5 * shown.width(), key_y);
  SyncSideViews();
}

double DisplayManager::TimeAtViewStart() {
  Lock lock(mutex_);
  VisibleBounds visible;
  VisibleSceneRect(visible);
  return plots_manager_.XToTime(visible.left);
}

void DisplayManager::BeginViewAt(double seconds) {
  Lock lock(mutex_);
  if (!shown_spectrogram_) return;
  // A view that began with the song keeps the song's lead in pixels: kept as a time, a denser
  // picture narrowed it and cut the first number.
  const double start = shown_spectrogram_->start_time;
  const double left = seconds <= start ? plots_manager_.TimeToX(start) - SongStartLead()
                                       : plots_manager_.TimeToX(seconds);
  // Measured in the viewport, as the view centres: its scroll bar is not shown time.
  const QRectF shown = plots_view_->mapToScene(plots_view_->viewport()->rect()).boundingRect();
  CenterOn(key_extent_px_ - shown.center().y(), left + 0.5 * shown.width());
}

int DisplayManager::SongStartLead() const {
  return ScaledPx(ui_scale_, 50) / 2 + ScaledPx(ui_scale_, 4);
}

int DisplayManager::KeyAxisPixels() const {
  const QWidget* viewport = plots_view_->viewport();
  return time_vertical_ ? viewport->width() : viewport->height();
}

double DisplayManager::KeyLowerEdge(int key) { return key_extent_px_ - plots_manager_.KeyToY(key); }

double DisplayManager::KeyUpperEdge(int key) { return key_extent_px_ - plots_manager_.KeyToY(key + 1); }
