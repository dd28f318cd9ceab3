/*
 * Works out the sizes, numbers and colours of a beat's head once, then paints from them. Painting
 * the head fills an ellipse first and writes the label over it; both steps can also be called
 * alone, which is how the beat item draws its other badges. The gradient is shared state, moved to
 * the ellipse about to be filled.
 */
#include "editor/items/BeatMarkerStyle.h"

#include <QPainter>

#include "model/beats/Beat.h"
#include "model/beats/BeatsAnalyzer.h"

namespace {

// The colour blended 55 % towards white, opaque.
QColor Lightened(const QColor& color) {
  qreal r = 0, g = 0, b = 0, a = 0;
  color.getRgbF(&r, &g, &b, &a);
  const double k = 1.0 - 0.55;
  // Grey 144 becomes 144 * 0.45 + 255 * 0.55, about 205.
  return QColor::fromRgbF(r * k + 0.55, g * k + 0.55, b * k + 0.55, 1.0);
}

}  // namespace

BeatMarkerStyle::BeatMarkerStyle(const Beat* beat, const BeatsAnalyzer* analyzer,
                                 bool time_vertical, double scale, int measure_display_offset)
    : scale(scale),
      marker_width(ScaledPx(scale, 80)),
      badge_length(0),
      badge_thickness(ScaledPx(scale, 20)),
      vertical(time_vertical) {
  if (beat && analyzer) {
    beat_number = beat->number;
    measure_number = analyzer->MeasureIndexOfBeat(beat) + 1 + measure_display_offset;
  }
  // Needs the beat number set above; without a beat it is still 1, so the closing marker gets the
  // downbeat's length and blue.
  badge_length = ScaledPx(scale, beat_number == 1 ? 50 : 30);
  base_color = QColor(beat_number == 1 ? "#2576c7" : "#909090");
  light_color = Lightened(base_color);
  gradient = QRadialGradient(QPointF(0, 0), marker_width / 2);
  gradient.setColorAt(0, light_color);
  gradient.setColorAt(1, base_color);
}

int BeatMarkerStyle::DrawHeadAndLabel(bool with_beat_number, QPainter* painter) {
  const int l = badge_length, t = badge_thickness;
  const QRectF horizontal(-(l / 2), 0, l, t);
  const QRectF upright(-(t / 2), 0, t, l);
  const QRectF& head = vertical ? upright : horizontal;
  DrawHead(head, painter, gradient);
  // Filling the head leaves the painter without a pen, and text would not show.
  painter->setPen(text_color);
  // Beat 1 of measure 12 gives "12.1", or "12" without the beat number; beat 3 gives "3" or
  // nothing.
  QString label;
  if (beat_number == 1) label = QString::number(measure_number);
  if (with_beat_number) {
    if (beat_number == 1) label += QLatin1Char('.');
    label += QString::number(beat_number);
  }
  DrawLabel(label, horizontal, upright, text_alignment, painter);
  return static_cast<int>(head.height());
}

void BeatMarkerStyle::DrawHead(const QRectF& rect, QPainter* painter,
                               QRadialGradient& gradient) const {
  gradient.setCenter(rect.center());
  // The focal point is separate from the centre; left behind, it would put the light spot off the
  // middle.
  gradient.setFocalPoint(rect.center());
  painter->setPen(Qt::NoPen);
  painter->setBrush(QBrush(gradient));
  painter->drawEllipse(rect);
}

void BeatMarkerStyle::DrawLabel(const QString& text, const QRectF& horizontal,
                                const QRectF& vertical_rect, int flags, QPainter* painter) const {
  if (!vertical) {
    painter->drawText(horizontal, flags, text);
    return;
  }
  // The view mirrors and turns the scene when time runs vertically; the same turn applied
  // here undoes it, so the text reads upright on screen.
  painter->save();
  QTransform turn = painter->worldTransform();
  // The last call acts on the text first: rotate, mirror, then move to the centre.
  turn.translate(vertical_rect.center().x(), vertical_rect.center().y());
  turn.scale(-1, 1);
  turn.rotate(270);
  painter->setWorldTransform(turn);
  const double w = horizontal.width(), h = horizontal.height();
  painter->drawText(QRectF(-0.5 * w, -0.5 * h, w, h), flags, text);
  painter->restore();
}
