#pragma once
// The playback line: a line item that is also a QObject with a "pos" property, so that a
// property animation can move it. Owned by the plots scene.
#include <QGraphicsLineItem>
#include <QObject>

namespace internal {

class PlaybackLineItem : public QObject, public QGraphicsLineItem {
  Q_OBJECT
  Q_PROPERTY(QPointF pos READ pos WRITE setPos)

 public:
  PlaybackLineItem(double x1, double y1, double x2, double y2)
      : QGraphicsLineItem(x1, y1, x2, y2) {}
};

}  // namespace internal
