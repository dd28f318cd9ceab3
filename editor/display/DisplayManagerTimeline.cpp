// The time ruler beside the plots: a grey band with a tick and a label at every step of
// whole or halved seconds chosen from the zoom, nine finer ticks between steps, and the
// measure numbers at their downbeats. Ticks and labels are made only around what the view
// shows and made again when it moves on: a five-minute song at the closest zoom would
// otherwise hold thousands of text items, rebuilt at every zoom step.
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "editor/display/DisplayManager.h"
#include "editor/display/TimelineScale.h"
#include "editor/items/BeatNumberGraphicsItem.h"
#include "editor/items/FixedLineItem.h"
#include "editor/items/SceneItemLists.h"
#include "editor/views/SideGraphicsView.h"
#include "model/job/TranscriptionJob.h"

namespace {

// When time runs vertically the view mirrors and turns the scene; this turns a label back
// about its own centre, shifted along its text by `shift`.
void TurnLabel(QGraphicsTextItem* label, double shift) {
  label->setTransformOriginPoint(label->boundingRect().center());
  QTransform turn = label->transform();
  turn.scale(-1, 1);
  turn.translate(shift, 0);
  label->setTransform(turn);
  label->setRotation(270);
}

// The labels' font: the ruler scene's, at the UI scale.
QFont LabelFont(const TimelineSide& timeline) {
  QFont font = timeline.scene_.font();
  if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * timeline.ui_scale_);
  return font;
}

// The room one label needs along the ruler: the widest text of a fine step near the song's
// end ("151.875"), with a gap to the next.
double TimelineLabelRoom(const TimelineSide& timeline) {
  const double last = std::trunc(std::max(std::fabs(timeline.start_time_), std::fabs(timeline.stop_time_)));
  const QString widest = (timeline.start_time_ < 0.0 ? QStringLiteral("-") : QString()) +
                         TimelineTimeText(last + 0.875);
  return QFontMetricsF(LabelFont(timeline)).horizontalAdvance(widest) + ScaledPx(timeline.ui_scale_, 8);
}

}  // namespace

void DisplayManager::RedrawTimeline(TimelineSide& timeline, std::shared_ptr<TranscriptionJob> job) {
  DrawTimeline(timeline, timeline.length_px_, timeline.margin_before_px_,
               timeline.margin_after_px_, timeline.time_horizontal_, std::move(job),
               timeline.px_per_second_);
}

void DisplayManager::DrawTimeline(TimelineSide& timeline, int length_px, int margin_before_px,
                                  int margin_after_px, bool time_horizontal,
                                  std::shared_ptr<TranscriptionJob> job, double px_per_second) {
  if (!timeline.active_) return;
  timeline.length_px_ = length_px;
  timeline.margin_before_px_ = margin_before_px;
  timeline.margin_after_px_ = margin_after_px;
  timeline.time_horizontal_ = time_horizontal;
  timeline.px_per_second_ = px_per_second;
  ClearSideScene(timeline);
  timeline.ticks_from_x_ = 0.0;
  timeline.ticks_to_x_ = -1.0;
  timeline.start_time_ = job ? job->start_time : 0.0;
  timeline.stop_time_ = job ? job->stop_time : 0.0;

  const double s = timeline.ui_scale_;
  const int thickness = ScaledPx(s, 55);
  const QRectF band(-margin_before_px, 0, length_px + margin_before_px + margin_after_px,
                    thickness);
  timeline.scene_.setSceneRect(band);
  timeline.ruler_background_.push_back(
      timeline.scene_.addRect(band, QPen(Qt::black), QBrush(QColor("#AAAAAA"))));
  timeline.step_seconds_ =
      TimelineStepSeconds(px_per_second, 10.0 * ScaledPx(s, 20), TimelineLabelRoom(timeline));
  if (timeline.step_seconds_ > 0.0 && !timeline.ticks_held_) {
    const std::pair<double, double> span = TimelineSpanToDraw();
    DrawTimelineTicks(timeline, span.first, span.second);
  }

  if (job && job->beats_ready) {
    const bool shown = timeline.layer_visible_[PlotLayer::Beats];
    const double start = timeline.start_time_;
    const int head_step = internal::ThinMarkers(job->beats, px_per_second, s).head_step;
    int measure = -1;
    for (const Beat& beat : job->beats) {
      if (beat.number != 1) continue;
      ++measure;
      auto* number = new internal::BeatNumberGraphicsItem(
          &beat, &job->beats_analyzer, !time_horizontal, s, job->measure_display_offset);
      number->thinned_ = measure % head_step != 0;
      number->setPos((beat.time - start) * px_per_second, 0);
      // Above the ticks and labels, which are drawn again as the view moves.
      number->setZValue(1);
      number->setVisible(shown);
      timeline.scene_.addItem(number);
      timeline.measure_numbers_.push_back(number);
    }
  }
  timeline.scene_.update();
}

std::pair<double, double> DisplayManager::TimelineSpanToDraw() {
  QGraphicsView* view = time_vertical_ ? beside_view_ : below_view_;
  const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
  return {shown.left() - shown.width(), shown.right() + shown.width()};
}

void DisplayManager::FollowTimelineView(TimelineSide& timeline) {
  if (!timeline.active_ || !(timeline.step_seconds_ > 0.0) || timeline.ticks_held_) return;
  QGraphicsView* view = time_vertical_ ? beside_view_ : below_view_;
  const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
  if (shown.left() >= timeline.ticks_from_x_ && shown.right() <= timeline.ticks_to_x_) return;
  const std::pair<double, double> span = TimelineSpanToDraw();
  DrawTimelineTicks(timeline, span.first, span.second);
  timeline.scene_.update();
}

namespace {

constexpr size_t kTicksPerStep = 10;
constexpr size_t kLabelsPerStep = 2;
// More than three view widths of labels at any zoom; beyond, spares are deleted.
constexpr size_t kSpareLabels = 256;

}  // namespace

void TimelineSide::ParkLabels(size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    QGraphicsTextItem* label = time_labels_[i];
    scene_.removeItem(label);
    if (spare_labels_.size() < kSpareLabels) {
      spare_labels_.push_back(label);
      spare_texts_.push_back(label->toPlainText());
    } else {
      delete label;
    }
  }
  time_labels_.erase(time_labels_.begin() + static_cast<std::ptrdiff_t>(from),
                     time_labels_.begin() + static_cast<std::ptrdiff_t>(to));
}

QGraphicsTextItem* TimelineSide::TakeSpareLabel(const QString& text) {
  if (spare_labels_.empty()) return nullptr;
  size_t i = spare_labels_.size() - 1;
  for (size_t j = 0; j < spare_texts_.size(); ++j) {
    if (spare_texts_[j] == text) {
      i = j;
      break;
    }
  }
  QGraphicsTextItem* label = spare_labels_[i];
  const bool same = spare_texts_[i] == text;
  spare_labels_[i] = spare_labels_.back();
  spare_texts_[i] = spare_texts_.back();
  spare_labels_.pop_back();
  spare_texts_.pop_back();
  if (!same) label->setPlainText(text);
  return label;
}

void DisplayManager::DrawTimelineTicks(TimelineSide& timeline, double from_x, double to_x) {
  const double e = timeline.px_per_second_;
  const double step = timeline.step_seconds_;
  const double start = timeline.start_time_;
  const double first = std::trunc(start + 1e-8);
  // Steps n = 0, 1 ... lie at first + n x step, up to the stop time. A step's labels and fine
  // ticks reach up to a step to its right: begin one step early.
  const double from_step = std::floor(((from_x / e + start) - first) / step) - 1.0;
  const double to_step = std::min(std::floor(((to_x / e + start) - first) / step),
                                  std::floor((timeline.stop_time_ - first) / step + 1e-9));
  const int64_t a = from_step > 0.0 ? static_cast<int64_t>(std::min(from_step, 9e15)) : 0;
  const int64_t b = to_step >= 0.0 ? static_cast<int64_t>(std::min(to_step, 9e15)) : -1;
  // Steps already drawn that the new span keeps stay; only the missing ones are made, so
  // a scroll makes a few steps at a time.
  const int64_t old_a = timeline.first_tick_step_;
  const int64_t old_b = old_a + static_cast<int64_t>(timeline.time_labels_.size() / kLabelsPerStep) - 1;
  if (timeline.time_labels_.empty() || b < a || old_b < a || old_a > b) {
    timeline.ParkLabels(0, timeline.time_labels_.size());
    RemoveItems(timeline.tick_lines_, timeline.scene_);
    std::vector<QGraphicsLineItem*> ticks;
    std::vector<QGraphicsTextItem*> labels;
    for (int64_t n = a; n <= b; ++n) AddTimelineStep(timeline, n, ticks, labels);
    timeline.tick_lines_ = std::move(ticks);
    timeline.time_labels_ = std::move(labels);
    timeline.first_tick_step_ = a;
  } else {
    if (old_b > b) {
      const size_t keep = static_cast<size_t>(b - old_a + 1);
      RemoveItemRange(timeline.tick_lines_, keep * kTicksPerStep, timeline.tick_lines_.size(),
                      timeline.scene_);
      timeline.ParkLabels(keep * kLabelsPerStep, timeline.time_labels_.size());
    }
    if (old_a < a) {
      const size_t drop = static_cast<size_t>(a - old_a);
      RemoveItemRange(timeline.tick_lines_, 0, drop * kTicksPerStep, timeline.scene_);
      timeline.ParkLabels(0, drop * kLabelsPerStep);
    } else if (a < old_a) {
      std::vector<QGraphicsLineItem*> ticks;
      std::vector<QGraphicsTextItem*> labels;
      for (int64_t n = a; n < old_a; ++n) AddTimelineStep(timeline, n, ticks, labels);
      timeline.tick_lines_.insert(timeline.tick_lines_.begin(), ticks.begin(), ticks.end());
      timeline.time_labels_.insert(timeline.time_labels_.begin(), labels.begin(), labels.end());
    }
    for (int64_t n = std::max(old_b + 1, a); n <= b; ++n) {
      AddTimelineStep(timeline, n, timeline.tick_lines_, timeline.time_labels_);
    }
    timeline.first_tick_step_ = a;
  }
  timeline.ticks_from_x_ = from_x;
  timeline.ticks_to_x_ = to_x;
}

void DisplayManager::AddTimelineStep(TimelineSide& timeline, int64_t n,
                                     std::vector<QGraphicsLineItem*>& ticks,
                                     std::vector<QGraphicsTextItem*>& labels) {
  const double e = timeline.px_per_second_;
  const double step = timeline.step_seconds_;
  const double s = timeline.ui_scale_;
  const int step_tick = ScaledPx(s, 15);
  const int gap = ScaledPx(s, 4);
  const int shift = ScaledPx(s, 14);
  const bool time_horizontal = timeline.time_horizontal_;
  const QPen thin(Qt::black, 1);
  QPen thick(thin);
  thick.setWidth(2);
  const QFont font = LabelFont(timeline);
  const double start = timeline.start_time_;
  auto add_label = [&](double x, double seconds, double turn_shift) {
    const QString text = TimelineTimeText(seconds);
    QGraphicsTextItem* label = timeline.TakeSpareLabel(text);
    if (!label) {
      label = new QGraphicsTextItem(text);
      label->setFont(font);
      label->setDefaultTextColor(Qt::black);
    } else {
      if (label->font() != font) label->setFont(font);
      label->setRotation(0);
      label->setTransformOriginPoint(QPointF());
      label->setTransform(QTransform());
    }
    label->setPos(x, gap + step_tick);
    if (!time_horizontal) TurnLabel(label, turn_shift);
    timeline.scene_.addItem(label);
    labels.push_back(label);
  };
  const double fine = step / 10.0;
  const double v = std::trunc(start + 1e-8) + static_cast<double>(n) * step;
  const double x = (v - start) * e;
  auto add_tick = [&](double at, int length, const QPen& pen) {
    auto* tick = new internal::FixedLineItem(QLineF(at, 0, at, length), pen);
    timeline.scene_.addItem(tick);
    ticks.push_back(tick);
  };
  add_tick(x, step_tick, thick);
  // The song's first label begins at its tick; later ones are centred a little left of theirs.
  add_label(n == 0 ? x : x - shift, v, n == 0 ? static_cast<int>(-1.5 * shift) : -2.0 * shift);
  for (int j = 1; j <= 9; ++j) {
    const double xj = (j * fine + v - start) * e;
    int length = static_cast<int>(0.5 * step_tick);
    if (j == 5) {
      add_label(xj - shift, v + 5 * fine, -2.0 * shift);
      length = static_cast<int>(0.95 * step_tick);
    }
    add_tick(xj, length, thin);
  }
}
