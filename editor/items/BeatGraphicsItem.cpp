#include "editor/items/BeatGraphicsItem.h"

#include <QPainter>

namespace internal {

namespace {
int LineWidth(double scale) { return static_cast<int>(4 * scale + 0.5); }
}  // namespace

QRectF BeatGraphicsItem::boundingRect() const {
  const int w = LineWidth(ui_scale_);
  return QRectF(-w, 0, 2 * w, height_);
}

void BeatGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const int w = downbeat_ ? LineWidth(ui_scale_) : std::max(1, LineWidth(ui_scale_) / 2);
  painter->setPen(Qt::NoPen);
  painter->setBrush(downbeat_ ? QColor("#2576c7") : QColor("#909090"));
  painter->drawRect(QRectF(-w / 2.0, 0, w, height_));
}

}  // namespace internal
