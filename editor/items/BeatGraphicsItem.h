#pragma once
// One beat of the job as a marker line across the keys, downbeats in blue and thicker; the
// last marker closes the last measure. Placed at the beat's scene x, y 0. Owned by the plots
// scene; it refers to its beat by index only.
#include <QGraphicsItem>

namespace internal {

class BeatGraphicsItem : public QGraphicsItem {
 public:
  BeatGraphicsItem(int height, bool downbeat, double ui_scale)
      : height_(height), downbeat_(downbeat), ui_scale_(ui_scale) {}

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  int height_;
  bool downbeat_;
  double ui_scale_;
};

}  // namespace internal
