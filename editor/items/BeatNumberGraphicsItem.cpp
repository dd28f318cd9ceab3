#include "editor/items/BeatNumberGraphicsItem.h"

#include <QPainter>

namespace internal {

namespace {
int Scaled(double scale, int n) { return static_cast<int>(scale * n + 0.5); }
}  // namespace

QRectF BeatNumberGraphicsItem::boundingRect() const {
  const int w = Scaled(ui_scale_, 50), h = Scaled(ui_scale_, 20);
  return time_vertical_ ? QRectF(-h / 2, 0, h + 1, w) : QRectF(-w / 2, 0, w + 1, h);
}

void BeatNumberGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const int w = Scaled(ui_scale_, 50), h = Scaled(ui_scale_, 20);
  const QRectF rect(-w / 2, 0, w, h);
  // The turned view shows a badge h wide and w long as w wide and h high.
  const QRectF badge = time_vertical_ ? QRectF(-h / 2, 0, h, w) : rect;
  painter->setPen(Qt::NoPen);
  painter->setBrush(QColor(157, 193, 230));
  painter->drawEllipse(badge);
  painter->setPen(Qt::black);
  const QString text = QString::number(measure_number_);
  if (!time_vertical_) {
    painter->drawText(rect, Qt::AlignCenter, text);
    return;
  }
  // The view is turned when time runs vertically: turn the text back so that it reads upright.
  painter->save();
  QTransform t = painter->worldTransform();
  t.translate(badge.center().x(), badge.center().y());
  t.scale(-1, 1);
  t.rotate(270);
  painter->setWorldTransform(t);
  painter->drawText(QRectF(-0.5 * w, -0.5 * h, w, h), Qt::AlignCenter, text);
  painter->restore();
}

}  // namespace internal
