// Geometry of the editor: the zoom law, margins, view transforms, side-view sizes and the
// centring of the views.
#include <QGraphicsView>
#include <QLayout>
#include <QMetaObject>
#include <QScrollBar>
#include <QSpacerItem>
#include <algorithm>
#include <cmath>

#include "editor/display/DisplayManager.h"
#include "editor/items/BeatMarkerStyle.h"
#include "editor/views/PlotsGraphicsView.h"
#include "editor/views/SideGraphicsView.h"
#include "model/job/TranscriptionJob.h"

namespace {

// Shows a scene point (x, y) at (-y, -x): time runs upward, keys from left to right.
QTransform TimeVerticalTransform() {
  QTransform t;
  t.scale(-1, 1);
  t.rotate(270);
  return t;
}

// The zoom law: fraction 0 fits the whole axis into the viewport, 1 gives at least the
// largest density.
double Density(double fit, double fraction, double largest) {
  return (1.0 - fraction) * fit + fraction * std::max(fit, largest);
}

}  // namespace

double DisplayManager::FitAlongWidth() const {
  const int units = std::max(1, time_vertical_ ? bin_count_ : frame_count_);
  return static_cast<double>(plots_view_->viewport()->width()) / units;
}

double DisplayManager::FitAlongHeight() const {
  const int units = std::max(1, time_vertical_ ? frame_count_ : bin_count_);
  return static_cast<double>(plots_view_->viewport()->height()) / units;
}

std::pair<int, int> DisplayManager::PlotMargins() {
  if (!job_ || !job_->spectrogram_ready || job_->beats.empty()) return {100, 100};
  const double length = job_->stop_time - job_->start_time;
  // A zero-length job has no pixels per second to speak of.
  if (!(length > 0.0)) return {100, 100};
  const double s = time_extent_px_ / length;
  const double first = job_->beats.front().time;
  const double last = job_->beats.back().time;
  const int before = static_cast<int>((std::max(0.0, job_->start_time - first) + 2.0) * s + 0.5);
  const int after = static_cast<int>((std::max(0.0, last - job_->stop_time) + 15.0) * s + 0.5);
  return {before, after};
}

void DisplayManager::UpdateLayout() {
  Lock lock(mutex_);
  QGraphicsView* keyboard_view = time_vertical_ ? below_view_ : beside_view_;
  QGraphicsView* timeline_view = time_vertical_ ? beside_view_ : below_view_;
  keyboard_view->setVisible(show_keyboard_);
  timeline_view->setVisible(shown_spectrogram_ && show_timeline_);

  const double largest = plots_manager_.max_pixels_per_cell_;
  const double time_fit = time_vertical_ ? FitAlongHeight() : FitAlongWidth();
  const double key_fit = time_vertical_ ? FitAlongWidth() : FitAlongHeight();
  pixels_per_frame_ = Density(time_fit, time_zoom_, largest);
  pixels_per_bin_ = Density(key_fit, key_zoom_, largest);
  key_extent_px_ = bin_count_ * pixels_per_bin_;
  time_extent_px_ = frame_count_ * pixels_per_frame_;
  const std::pair<int, int> margins = PlotMargins();
  const double px_per_second =
      shown_spectrogram_ && shown_spectrogram_->time_step > 0.0
          ? pixels_per_frame_ / shown_spectrogram_->time_step
          : 0.0;

  DrawKeyboard(keyboard_, static_cast<int>(key_extent_px_), time_vertical_);
  DrawTimeline(timeline_, static_cast<int>(time_extent_px_), margins.first + timeline_margin_px_,
               margins.second + timeline_margin_px_, !time_vertical_, job_, px_per_second);
  plots_manager_.DrawPlots(static_cast<int>(key_extent_px_), static_cast<int>(time_extent_px_),
                           margins.first, margins.second, time_vertical_);

  plots_view_->setTransform(time_vertical_ ? TimeVerticalTransform() : QTransform());
  QGraphicsScene& below_scene = time_vertical_ ? static_cast<QGraphicsScene&>(keyboard_.scene_)
                                               : static_cast<QGraphicsScene&>(timeline_.scene_);
  QGraphicsScene& beside_scene = time_vertical_ ? static_cast<QGraphicsScene&>(timeline_.scene_)
                                                : static_cast<QGraphicsScene&>(keyboard_.scene_);
  below_view_->setFixedHeight(static_cast<int>(below_scene.sceneRect().height()));
  const int beside_width = static_cast<int>(beside_scene.sceneRect().height());
  beside_view_->setFixedWidth(beside_width);
  if (beside_view_->isVisibleTo(beside_view_->parentWidget()) && shown_spectrogram_) {
    spacer_->changeSize(beside_width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
  } else {
    spacer_->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  timeline_view->updateGeometry();
  if (below_view_->parentWidget() && below_view_->parentWidget()->layout()) {
    below_view_->parentWidget()->layout()->invalidate();
  }
  // Measured once the window's layout has placed the views, from the event loop.
  QMetaObject::invokeMethod(this, [this] { AlignBelowView(); }, Qt::QueuedConnection);

  if (time_vertical_) {
    below_view_->setTransform(QTransform());
    beside_view_->setTransform(TimeVerticalTransform());
  } else {
    QTransform turn;
    turn.rotate(270);
    beside_view_->setTransform(turn);
    below_view_->setTransform(QTransform());
  }
  SyncSideViews();
}

void DisplayManager::AlignBelowView() {
  Lock lock(mutex_);
  QWidget* holder = below_view_->parentWidget();
  if (!holder || !holder->layout() || !below_view_->isVisibleTo(holder)) return;
  QWidget* top = below_view_->window();
  if (plots_view_->window() != top) return;
  // The spacer stands for the side view beside the plots, but the window's rows may space
  // their items differently: measure where the two views begin and make up the difference,
  // so that keys (or times) below lie exactly under their rows (or times) of the plots.
  holder->layout()->activate();
  const int offset = plots_view_->mapTo(top, QPoint()).x() - below_view_->mapTo(top, QPoint()).x();
  if (offset == 0) return;
  spacer_->changeSize(std::max(0, spacer_->sizeHint().width() + offset), 0, QSizePolicy::Fixed,
                      QSizePolicy::Fixed);
  holder->layout()->invalidate();
  holder->layout()->activate();
  SyncSideViews();
}

VisibleBounds& DisplayManager::VisibleSceneRect(VisibleBounds& bounds) {
  Lock lock(mutex_);
  const QRectF r = plots_view_->mapToScene(plots_view_->rect()).boundingRect();
  bounds.left = r.left();
  bounds.right = r.right();
  bounds.low = key_extent_px_ - r.bottom();
  bounds.high = key_extent_px_ - r.top();
  return bounds;
}

void DisplayManager::CenterOn(double key_position, double x) {
  plots_view_->centerOn(x, key_extent_px_ - key_position);
  QGraphicsView* keyboard_view = time_vertical_ ? below_view_ : beside_view_;
  QGraphicsView* timeline_view = time_vertical_ ? beside_view_ : below_view_;
  keyboard_view->centerOn(key_position, 0);
  timeline_view->centerOn(x, 0);
  FollowTimelineView(timeline_);
}

void DisplayManager::SyncSideViews() {
  Lock lock(mutex_);
  VisibleBounds visible;
  VisibleSceneRect(visible);
  QGraphicsView* keyboard_view = time_vertical_ ? below_view_ : beside_view_;
  QGraphicsView* timeline_view = time_vertical_ ? beside_view_ : below_view_;
  keyboard_view->centerOn((visible.low + visible.high) / 2, 0);
  timeline_view->centerOn((visible.left + visible.right) / 2, 0);
  FollowTimelineView(timeline_);
  KeepBeatHeadsWhole();
}

void DisplayManager::KeepBeatHeadsWhole() {
  // The beat heads hang from the top of the key axis: a view that stops a few pixels below
  // it cuts them in half, so such a view moves up to show them whole.
  if (!shown_spectrogram_ || time_vertical_) return;
  const QRectF shown = plots_view_->mapToScene(plots_view_->viewport()->rect()).boundingRect();
  const double top = shown.top();
  if (!(top >= 0.5 && top < ScaledPx(ui_scale_, 20))) return;
  QScrollBar* bar = plots_view_->verticalScrollBar();
  bar->setValue(bar->value() - static_cast<int>(std::ceil(top)));
}

void DisplayManager::CenterOnTime(double seconds) {
  if (!job_) return;
  const double x = plots_manager_.TimeToX(seconds);
  // Only the time axis may move: keep the scroll position across the keys.
  QScrollBar* key_bar =
      time_vertical_ ? plots_view_->horizontalScrollBar() : plots_view_->verticalScrollBar();
  const int key_position = key_bar->value();
  plots_view_->centerOn(x, 0);
  key_bar->setValue(key_position);
  plots_manager_.scene_.update(plots_view_->mapToScene(plots_view_->rect()).boundingRect());
}

void DisplayManager::CenterOnKey(double key_position) {
  Lock lock(mutex_);
  // Only the key axis may move: the view's whole rectangle holds a scroll bar beside the
  // time it shows, and a middle taken from it moved the time by half the bar.
  QScrollBar* time_bar =
      time_vertical_ ? plots_view_->verticalScrollBar() : plots_view_->horizontalScrollBar();
  const int time_position = time_bar->value();
  VisibleBounds visible;
  VisibleSceneRect(visible);
  CenterOn(key_position, (visible.left + visible.right) / 2);
  time_bar->setValue(time_position);
  SyncSideViews();
}

void DisplayManager::SetHorizontalZoom(double fraction) {
  Lock lock(mutex_);
  SetAxisZoom(!time_vertical_, fraction);
}

void DisplayManager::SetVerticalZoom(double fraction) {
  Lock lock(mutex_);
  SetAxisZoom(time_vertical_, fraction);
}

void DisplayManager::SetAxisZoom(bool time_axis, double fraction) {
  Lock lock(mutex_);
  // The point kept in place: the one under the wheel, else the middle of the view.
  const QPoint view_point =
      zoom_anchor_active_ ? zoom_anchor_ : plots_view_->viewport()->rect().center();
  const QPointF before = plots_view_->mapToScene(view_point);
  // Kept as a time and a key, not as pixels: the densities change under them.
  const bool shown = plots_manager_.spectrogram_shown_;
  const double time = shown ? plots_manager_.XToTime(before.x()) : 0.0;
  const double key = shown ? plots_manager_.YToKey(before.y()) : 0.0;
  VisibleBounds visible;
  VisibleSceneRect(visible);
  (time_axis ? time_zoom_ : key_zoom_) = fraction;
  timeline_.ticks_held_ = true;
  UpdateLayout();
  if (!shown) {
    timeline_.ticks_held_ = false;
    CenterOn((visible.low + visible.high) / 2, (visible.left + visible.right) / 2);
    return;
  }
  // Scroll the view (in its own pixels, whatever its orientation) until the point is back.
  const QPointF after(plots_manager_.TimeToX(time), plots_manager_.KeyToY(key));
  const QPoint drift = plots_view_->mapFromScene(after) - view_point;
  QScrollBar* across = plots_view_->horizontalScrollBar();
  QScrollBar* down = plots_view_->verticalScrollBar();
  across->setValue(across->value() + drift.x());
  down->setValue(down->value() + drift.y());
  timeline_.ticks_held_ = false;
  SyncSideViews();
}

void DisplayManager::ZoomAtWheel(int x_degree_eighths, int y_degree_eighths) {
  Lock lock(mutex_);
  // The window answers by moving its zoom sliders at once; their zooms keep the point
  // under the pointer.
  zoom_anchor_ = plots_view_->ZoomPosition();
  zoom_anchor_active_ = true;
  emit Zoom(x_degree_eighths, y_degree_eighths);
  zoom_anchor_active_ = false;
}

void DisplayManager::SetTimeVertical(bool time_vertical) {
  Lock lock(mutex_);
  VisibleBounds visible;
  VisibleSceneRect(visible);
  double key_centre = (visible.low + visible.high) / 2;
  double time_centre = (visible.left + visible.right) / 2;
  // The two axes fit the viewport differently once turned, so keep the musical point (time
  // and key) in the centre rather than the pixel position.
  const bool shown = plots_manager_.spectrogram_shown_;
  const double centre_time = shown ? plots_manager_.XToTime(time_centre) : 0.0;
  const double centre_key = shown ? plots_manager_.YToKey(key_extent_px_ - key_centre) : 0.0;
  time_vertical_ = time_vertical;
  (time_vertical ? below_view_ : beside_view_)->setScene(&keyboard_.scene_);
  (time_vertical ? beside_view_ : below_view_)->setScene(&timeline_.scene_);
  UpdateLayout();
  if (shown) {
    time_centre = plots_manager_.TimeToX(centre_time);
    key_centre = key_extent_px_ - plots_manager_.KeyToY(centre_key);
  }
  CenterOn(key_centre, time_centre);
}

bool DisplayManager::IsTimeVertical() {
  Lock lock(mutex_);
  return time_vertical_;
}

void DisplayManager::SetUiScale(double scale) {
  Lock lock(mutex_);
  ui_scale_ = scale;
  {
    std::lock_guard<std::recursive_mutex> keys(keyboard_.mutex_);
    keyboard_.depth_px_ = static_cast<int>(80 * scale + 0.5);
  }
  timeline_.ui_scale_ = scale;
  {
    internal::PlotsManager::Lock plots(plots_manager_.mutex_);
    plots_manager_.ui_scale_ = scale;
  }
  UpdateLayout();
}

double DisplayManager::ZoomFractionForPixels(double pixels_per_unit, bool along_height) {
  Lock lock(mutex_);
  const double fit = along_height ? FitAlongHeight() : FitAlongWidth();
  double range = plots_manager_.max_pixels_per_cell_ - fit;
  if (range == 0.0) range = 1.0;
  return std::clamp((pixels_per_unit - fit) / range, 0.0, 1.0);
}
