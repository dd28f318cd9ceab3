#pragma once
// The view of the plots scene. It reports resizes and scrolls (which the controller answers
// from the event loop), turns Ctrl+wheel into a zoom request instead of scrolling and
// reports Escape; the only thing it keeps is where the pointer was at a zoom request. GUI
// thread only.
#include <QGraphicsView>

class PlotsGraphicsView : public QGraphicsView {
  Q_OBJECT

 public:
  explicit PlotsGraphicsView(QWidget* parent = nullptr);
  // Viewport position of the pointer at the last Ctrl+wheel step.
  QPoint ZoomPosition() const { return zoom_position_; }

 signals:
  void Resized();
  void Scrolled();
  // The wheel's angle deltas in eighths of a degree; either may be 0.
  void Zoom(int x_degree_eighths, int y_degree_eighths);
  void EscapePressed();

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  QPoint zoom_position_;
};
