#include "editor/items/BeatNumberGraphicsItem.h"

namespace internal {

QRectF BeatNumberGraphicsItem::boundingRect() const {
  const int w = style_.badge_length, h = style_.badge_thickness;
  // One unit wider than the head, as the antialiased rim may reach it. Turned, the head lies
  // along the ruler's thickness.
  if (style_.vertical) return QRectF(-(h / 2), 0, h + 1, w + 1);
  return QRectF(-(w / 2), 0, w + 1, h);
}

void BeatNumberGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (!thinned_) style_.DrawHeadAndLabel(false, painter);
}

}  // namespace internal
