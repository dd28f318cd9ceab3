// The time ruler under (or beside) the plots: background, a tick per second, time labels at a
// spacing that stays readable, and the measure numbers.
#include <QFont>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QPen>
#include <cmath>

#include "editor/display/DisplayManager.h"
#include "editor/items/BeatNumberGraphicsItem.h"
#include "model/job/TranscriptionJob.h"

namespace {

// Seconds between labels: the smallest of a few round steps that leaves ~70 px between them.
double LabelStep(double px_per_second) {
  for (double step : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0}) {
    if (step * px_per_second >= 70.0) return step;
  }
  return 1200.0;
}

QString TimeText(double seconds) {
  const int total = static_cast<int>(std::lround(seconds));
  return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

void DisplayManager::DrawTimeline(TimelineSide& timeline, int length_px, int margin_before_px,
                                  int margin_after_px, bool time_horizontal,
                                  std::shared_ptr<TranscriptionJob> job, double px_per_second) {
  if (!timeline.active_) return;
  timeline.length_px_ = length_px;
  timeline.margin_before_px_ = margin_before_px;
  timeline.margin_after_px_ = margin_after_px;
  timeline.time_horizontal_ = time_horizontal;
  timeline.px_per_second_ = px_per_second;
  timeline.start_time_ = job ? job->start_time : 0.0;
  timeline.stop_time_ = job ? job->stop_time : 0.0;
  ClearSideScene(timeline);

  const int thickness = static_cast<int>(55 * timeline.ui_scale_ + 0.5);
  const double left = -margin_before_px, right = length_px + margin_after_px;
  timeline.ruler_background_.push_back(timeline.scene_.addRect(
      QRectF(left, 0, right - left, thickness), QPen(Qt::NoPen), QBrush(QColor(45, 45, 48))));
  timeline.scene_.setSceneRect(left, 0, right - left, thickness);
  if (!(px_per_second > 0.0)) return;

  const double start = timeline.start_time_;
  const double step = LabelStep(px_per_second);
  const double tick_step = px_per_second >= 8.0 ? 1.0 : step;
  const QPen tick_pen(QColor(170, 170, 170));
  QFont font;
  font.setPixelSize(std::max(8, static_cast<int>(12 * timeline.ui_scale_ + 0.5)));
  // Ticks over the song and its margins, at whole seconds of song time.
  const double first = std::ceil((start + left / px_per_second) / tick_step) * tick_step;
  for (double t = std::max(0.0, first); (t - start) * px_per_second <= right; t += tick_step) {
    const double x = (t - start) * px_per_second;
    const bool labelled = std::fmod(t + 1e-9, step) < 1e-6;
    const double tick = labelled ? thickness * 0.45 : thickness * 0.2;
    timeline.tick_lines_.push_back(timeline.scene_.addLine(x, 0, x, tick, tick_pen));
    if (!labelled) continue;
    auto* label = new QGraphicsTextItem(TimeText(t));
    label->setFont(font);
    label->setDefaultTextColor(QColor(220, 220, 220));
    const QRectF r = label->boundingRect();
    if (time_horizontal) {
      label->setPos(x + 2, tick - 4);
    } else {
      // The view mirrors and turns the scene; the same transform turns the label back.
      QTransform turn;
      turn.scale(-1, 1);
      turn.rotate(270);
      label->setTransform(turn);
      // Turned, the label covers x from pos - height to pos and y from pos - width to pos:
      // just above its tick on screen, at the ruler's outer edge.
      label->setPos(x + r.height() + 1, thickness - 2);
    }
    timeline.scene_.addItem(label);
    timeline.time_labels_.push_back(label);
  }

  if (!job || !job->beats_ready) return;
  const bool show_numbers = timeline.layer_visible_[PlotLayer::Beats];
  const int badge_height = static_cast<int>(20 * timeline.ui_scale_ + 0.5);
  for (const Beat& beat : job->beats) {
    if (beat.number != 1) continue;
    const int measure = job->beats_analyzer.MeasureIndexOfBeat(&beat);
    auto* number = new internal::BeatNumberGraphicsItem(
        measure + 1 + job->measure_display_offset, !time_horizontal, timeline.ui_scale_);
    const int badge_length = static_cast<int>(50 * timeline.ui_scale_ + 0.5);
    number->setPos((beat.time - start) * px_per_second,
                   thickness - (time_horizontal ? badge_height : badge_length));
    number->setVisible(show_numbers);
    timeline.scene_.addItem(number);
    timeline.measure_numbers_.push_back(number);
  }
}
