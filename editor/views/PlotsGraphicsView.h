#pragma once
// The view of the plots scene. It keeps no state: it reports resizes and scrolls (which the
// controller answers from the event loop) and turns Ctrl+wheel into a zoom request instead
// of scrolling. GUI thread only.
#include <QGraphicsView>

class PlotsGraphicsView : public QGraphicsView {
  Q_OBJECT

 public:
  explicit PlotsGraphicsView(QWidget* parent = nullptr);

 signals:
  void Resized();
  void Scrolled();
  // The wheel's angle deltas in eighths of a degree; either may be 0.
  void Zoom(int x_degree_eighths, int y_degree_eighths);

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
};
