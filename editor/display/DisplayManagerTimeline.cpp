// The time ruler beside the plots: a grey band with a tick and a label at every step of
// whole or halved seconds chosen from the zoom, nine finer ticks between steps, and the
// measure numbers at their downbeats.
#include <QFont>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QPen>
#include <cmath>

#include "editor/display/DisplayManager.h"
#include "editor/display/TimelineScale.h"
#include "editor/items/BeatNumberGraphicsItem.h"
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
  timeline.start_time_ = job ? job->start_time : 0.0;
  timeline.stop_time_ = job ? job->stop_time : 0.0;

  const double s = timeline.ui_scale_;
  const int thickness = ScaledPx(s, 55);
  const int step_tick = ScaledPx(s, 15);
  const int unit = ScaledPx(s, 20);
  const int gap = ScaledPx(s, 4);
  const int shift = ScaledPx(s, 14);
  const QRectF band(-margin_before_px, 0, length_px + margin_before_px + margin_after_px,
                    thickness);
  timeline.scene_.setSceneRect(band);
  const QPen thin(Qt::black, 1);
  QPen thick(thin);
  thick.setWidth(2);
  timeline.ruler_background_.push_back(
      timeline.scene_.addRect(band, QPen(Qt::black), QBrush(QColor("#AAAAAA"))));

  const double e = px_per_second;
  const double step = TimelineStepSeconds(e, 10.0 * unit);
  if (step <= 0.0) {
    timeline.scene_.update();
    return;
  }
  QFont font = timeline.scene_.font();
  if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * s);
  const double start = timeline.start_time_;
  auto add_label = [&](double x, double seconds, double turn_shift) {
    auto* label = new QGraphicsTextItem(TimelineTimeText(seconds));
    label->setFont(font);
    label->setDefaultTextColor(Qt::black);
    label->setPos(x, gap + step_tick);
    if (!time_horizontal) TurnLabel(label, turn_shift);
    timeline.scene_.addItem(label);
    timeline.time_labels_.push_back(label);
  };
  const double fine = step / 10.0;
  int n = 0;
  for (double v = std::trunc(start + 1e-8); v <= timeline.stop_time_; v += step, ++n) {
    const double x = (v - start) * e;
    timeline.tick_lines_.push_back(timeline.scene_.addLine(x, 0, x, step_tick, thick));
    // The first label begins at its tick; later ones are centred a little left of theirs.
    add_label(n == 0 ? x : x - shift, v,
              n == 0 ? static_cast<int>(-1.5 * shift) : -2.0 * shift);
    for (int j = 1; j <= 9; ++j) {
      const double xj = (j * fine + v - start) * e;
      int length = static_cast<int>(0.5 * step_tick);
      if (j == 5) {
        add_label(xj - shift, v + 5 * fine, -2.0 * shift);
        length = static_cast<int>(0.95 * step_tick);
      }
      timeline.tick_lines_.push_back(timeline.scene_.addLine(xj, 0, xj, length, thin));
    }
  }

  if (job && job->beats_ready) {
    const bool shown = timeline.layer_visible_[PlotLayer::Beats];
    for (const Beat& beat : job->beats) {
      if (beat.number != 1) continue;
      auto* number = new internal::BeatNumberGraphicsItem(
          &beat, &job->beats_analyzer, !time_horizontal, s, job->measure_display_offset);
      number->setPos((beat.time - start) * e, 0);
      number->setVisible(shown);
      timeline.scene_.addItem(number);
      timeline.measure_numbers_.push_back(number);
    }
  }
  timeline.scene_.update();
}
