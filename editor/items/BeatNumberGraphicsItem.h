#pragma once
// The number of one measure on the time ruler, at its downbeat's x. Owned by the timeline
// scene.
#include <QGraphicsItem>

namespace internal {

class BeatNumberGraphicsItem : public QGraphicsItem {
 public:
  BeatNumberGraphicsItem(int measure_number, bool time_vertical, double ui_scale)
      : measure_number_(measure_number), time_vertical_(time_vertical), ui_scale_(ui_scale) {}

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  int measure_number_;
  bool time_vertical_;
  double ui_scale_;
};

}  // namespace internal
