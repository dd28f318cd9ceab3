#include "editor/items/BeatGraphicsItem.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <cmath>

#include "model/beats/Beat.h"
#include "model/beats/BeatsAnalyzer.h"

namespace internal {

namespace {

// Below the head, a beat's ticks and line look the same on every row of the screen but the
// first and the last. Filled row by row down the whole plots they took most of a zoom step's
// paint, so on a screen that only shifts the scene they are painted once, at the item's own
// sub-pixel offset, into a strip this many rows high, and its rows are stretched down.
constexpr int kStripRows = 4;

// Draws the strip's first row at device row y0, its second over the rows between and its
// last at row y0 + rows - 1 (rows >= 3), from device column x0.
void PutStrip(QPainter* painter, const QImage& strip, int x0, int y0, int rows) {
  const int width = strip.width();
  painter->drawImage(QPoint(x0, y0), strip, QRect(0, 0, width, 1));
  painter->drawImage(QRect(x0, y0 + 1, width, rows - 2), strip, QRect(0, 1, width, 1));
  painter->drawImage(QPoint(x0, y0 + rows - 1), strip, QRect(0, kStripRows - 1, width, 1));
}

// A painter for `strip`, cleared, that draws item coordinates shifted right by `shift`, at
// the opacity of `screen`: the strip goes on the screen at full opacity, so that a tick's
// fill and outline add up there as they would drawn one after the other.
void BeginStrip(QImage& strip, QPainter& painter, double shift, const QPainter* screen) {
  strip.fill(Qt::transparent);
  painter.begin(&strip);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setOpacity(screen->opacity());
  painter.translate(shift, 0);
}

// Saves the screen painter's state and sets it up for putting strips in device pixels, as
// they are; painter->restore() gives the state back.
void BeginPutting(QPainter* painter) {
  painter->save();
  painter->resetTransform();
  painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter->setOpacity(1.0);
}

}  // namespace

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
  // The strips need a screen that only shifts the scene, by whole rows down.
  const QTransform device = painter->transform();
  const bool strips = device.type() <= QTransform::TxTranslate && device.dy() == std::floor(device.dy()) &&
                      height_ >= kStripRows;
  const int column = static_cast<int>(std::floor(device.dx()));
  const double offset = device.dx() - column;
  const int top = static_cast<int>(device.dy());
  int a = 0;
  if (!closing_marker_) {
    // Grid ticks closer than this would only grey the spectrogram over.
    if (subdivision_spacing_ >= ScaledPx(ui_scale_, 4)) {
      auto draw_tick = [](QPainter* on, int x, int rows) {
        on->setPen(QColor(Qt::gray));
        on->setBrush(QBrush(Qt::gray, Qt::SolidPattern));
        on->drawRect(QRect(x, 0, 1, rows));
      };
      if (strips) {
        // Every tick lies a whole number of pixels from the item's origin: one strip for all.
        QImage strip(4, kStripRows, QImage::Format_ARGB32_Premultiplied);
        QPainter on;
        BeginStrip(strip, on, 1 + offset, painter);
        draw_tick(&on, 0, kStripRows);
        on.end();
        BeginPutting(painter);
        for (int i = 1; i < subdivision_count_; ++i) {
          PutStrip(painter, strip, column + static_cast<int>(i * subdivision_spacing_ + 0.5) - 1, top, height_);
        }
        painter->restore();
      } else {
        for (int i = 1; i < subdivision_count_; ++i) {
          draw_tick(painter, static_cast<int>(i * subdivision_spacing_ + 0.5), height_);
        }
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
  auto draw_line = [&](QPainter* on, int from, int rows) {
    QLinearGradient bar(-(w / 2), 0, 0, 0);
    bar.setColorAt(0, style_.base_color);
    bar.setColorAt(1, style_.light_color);
    bar.setSpread(QGradient::ReflectSpread);
    on->setPen(Qt::NoPen);
    on->setBrush(QBrush(bar));
    on->drawRect(QRect(-(w / 2), from, w, rows));
  };
  if (!strips || height_ - a < kStripRows) {
    draw_line(painter, a, height_ - a);
    return;
  }
  QImage strip(w + 3, kStripRows, QImage::Format_ARGB32_Premultiplied);
  QPainter on;
  BeginStrip(strip, on, w / 2 + 1 + offset, painter);
  draw_line(&on, 0, kStripRows);
  on.end();
  BeginPutting(painter);
  PutStrip(painter, strip, column - w / 2 - 1, top + a, height_ - a);
  painter->restore();
}

}  // namespace internal
