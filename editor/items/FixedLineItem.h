#pragma once
// A line item that keeps the line and pen it was made with. QGraphicsLineItem works out its
// bounding rectangle by stroking its shape at every call, and the scene asks for it at every
// paint of every line in view (the ruler's ticks, the key lines): this one works it out once.
#include <QGraphicsLineItem>
#include <QPen>

namespace internal {

class FixedLineItem : public QGraphicsLineItem {
 public:
  FixedLineItem(const QLineF& line, const QPen& pen) : QGraphicsLineItem(line) {
    setPen(pen);
    bounds_ = QGraphicsLineItem::boundingRect();
  }

  QRectF boundingRect() const override { return bounds_; }

 private:
  QRectF bounds_;
};

}  // namespace internal
