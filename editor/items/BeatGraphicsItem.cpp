#include "editor/items/BeatGraphicsItem.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>

#include "model/beats/Beat.h"
#include "model/beats/BeatsAnalyzer.h"

namespace internal {

BeatGraphicsItem::BeatGraphicsItem(int height, bool time_vertical, const Beat* beat,
                                   int subdivision_count, double pixels_per_second,
                                   double scale, const BeatsAnalyzer* analyzer,
                                   int measure_display_offset)
    : QGraphicsItem(nullptr),
      style_(beat, analyzer, time_vertical, scale, measure_display_offset),
      ui_scale_(scale),
      height_(height),
      badge_radius_(ScaledPx(scale, 15)),
      time_vertical_(time_vertical),
      subdivision_count_(subdivision_count) {
  if (!beat || !analyzer) {
    closing_marker_ = true;
    return;
  }
  const Beat* previous = analyzer->PreviousBeat(beat);
  const std::pair<int32_t, int32_t> signature = analyzer->TimeSignatureOfBeat(beat);
  const bool carries_signature =
      beat->time_signature_top != Beat::kUnchanged || beat->time_signature_bottom != Beat::kUnchanged;
  show_time_signature_ =
      carries_signature && (!previous || analyzer->TimeSignatureOfBeat(previous) != signature);
  show_key_ = beat->key_signature != Beat::kKeyUnchanged &&
              (!previous || analyzer->KeySignatureOfBeat(previous) != beat->key_signature);
  show_tempo_ = beat->tempo != Beat::kUnchanged &&
                (!previous || analyzer->TempoOfBeat(previous) != beat->tempo);
  tempo_ = beat->tempo;
  if (show_key_) {
    key_text_ = QString::fromStdString(analyzer->KeySignatureName(beat->key_signature));
    // A key outside -7..+7 has no major-key name: no badge rather than an empty one.
    show_key_ = !key_text_.isEmpty();
  }
  time_signature_top_ = signature.first;
  time_signature_bottom_ = signature.second;
  SetIntervalWidth(pixels_per_second, subdivision_count, beat, analyzer);
}

void BeatGraphicsItem::SetIntervalWidth(double pixels_per_second, int subdivision_count,
                                        const Beat* beat, const BeatsAnalyzer* analyzer) {
  // The bounding rectangle reaches to the next beat.
  prepareGeometryChange();
  beat_width_ =
      static_cast<int>((analyzer->NextBeatTime(beat) - beat->time) * pixels_per_second + 0.5);
  // Read only for two or more ticks; a count of 0 gives no spacing to speak of.
  subdivision_spacing_ =
      subdivision_count != 0 ? static_cast<double>(beat_width_) / subdivision_count : 0.0;
}

QRectF BeatGraphicsItem::boundingRect() const {
  const int d = style_.marker_width;
  return QRectF(-(d / 2), 0, std::max(d, beat_width_ + d / 2), height_);
}

void BeatGraphicsItem::FillBadge(const QRectF& ellipse, QPainter* painter) {
  style_.DrawHead(ellipse, painter, style_.gradient);
}

void BeatGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                             QWidget*) {
  if (!show_line_) return;
  if (option) painter->setClipRect(option->exposedRect, Qt::ReplaceClip);
  painter->setRenderHint(QPainter::Antialiasing, true);
  const int w = ScaledPx(ui_scale_, 4);
  const int r = badge_radius_;
  int a = 0;
  if (!closing_marker_) {
    // Grid ticks closer than this would only grey the spectrogram over.
    if (subdivision_spacing_ >= ScaledPx(ui_scale_, 4)) {
      painter->setPen(QColor(Qt::gray));
      painter->setBrush(QBrush(Qt::gray, Qt::SolidPattern));
      for (int i = 1; i < subdivision_count_; ++i) {
        painter->drawRect(QRect(static_cast<int>(i * subdivision_spacing_ + 0.5), 0, 1, height_));
      }
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::NoBrush);
  }
  if (!closing_marker_ && show_head_) {
    a = style_.DrawHeadAndLabel(true, painter);
    // Tempo and key lie flat along the time axis on screen; both orientations give one picture.
    auto flat_badge = [&](int length, const QString& text) {
      const QRectF flat(-(length / 2), a, length, 2 * r);
      const QRectF upright(-r, a, 2 * r, length);
      const QRectF& ellipse = time_vertical_ ? upright : flat;
      FillBadge(ellipse, painter);
      painter->setPen(style_.text_color);
      style_.DrawLabel(text, flat, upright, 132, painter);
      a += static_cast<int>(ellipse.height());
    };
    if (show_tempo_) flat_badge(ScaledPx(ui_scale_, 60), QStringLiteral("\u2669=%1").arg(tempo_));
    if (show_key_) flat_badge(static_cast<int>(2 * r * 1.4 + 0.5), key_text_);
    if (show_time_signature_) {
      // The time signature stands upright on screen: top number, fraction line, bottom number.
      const int length = ScaledPx(ui_scale_, 50);
      const int h = static_cast<int>(ui_scale_ * 20) / 2;
      const QRectF flat(-(length / 2), a, length, 2 * r);
      const QRectF upright(-r, a, 2 * r, length);
      const QRectF ellipse = time_vertical_ ? flat : upright;
      FillBadge(ellipse, painter);
      painter->setPen(style_.text_color);
      style_.DrawLabel(QString::number(time_signature_top_), ellipse.translated(0, -h),
                       ellipse.translated(h, 0), 132, painter);
      style_.DrawLabel(QString::number(time_signature_bottom_), ellipse.translated(0, h),
                       ellipse.translated(-h, 0), 132, painter);
      painter->setPen(QPen(style_.text_color, 2));
      const QPointF c = ellipse.center();
      const QLineF line = time_vertical_ ? QLineF(c + QPointF(0, r / 2), c - QPointF(0, r / 2))
                                         : QLineF(c - QPointF(r / 2, 0), c + QPointF(r / 2, 0));
      painter->drawLines(&line, 1);
      a += static_cast<int>(ellipse.height());
    }
  }
  // The line: plain colour at its edges, lightest along its middle.
  QLinearGradient bar(-(w / 2), 0, 0, 0);
  bar.setColorAt(0, style_.base_color);
  bar.setColorAt(1, style_.light_color);
  bar.setSpread(QGradient::ReflectSpread);
  painter->setPen(Qt::NoPen);
  painter->setBrush(QBrush(bar));
  painter->drawRect(QRect(-(w / 2), a, w, height_ - a));
}

}  // namespace internal
