#pragma once
// The number of one measure on the time ruler: the round head of a downbeat with the measure
// number in it, hanging from the ruler's edge next to the plots at its downbeat's x. Owned by
// the timeline scene; everything it shows is fixed when it is made.
#include <QGraphicsItem>

#include "editor/items/BeatMarkerStyle.h"

namespace internal {

class BeatNumberGraphicsItem : public QGraphicsItem {
 public:
  // The analyzer is read only here.
  BeatNumberGraphicsItem(const Beat* beat, const BeatsAnalyzer* analyzer, bool time_vertical,
                         double scale, int measure_display_offset)
      : QGraphicsItem(nullptr),
        style_(beat, analyzer, time_vertical, scale, measure_display_offset) {}

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  BeatMarkerStyle style_;
  // Zoomed out, a number too close to its neighbours to read is left out.
  bool thinned_ = false;
};

}  // namespace internal
