#pragma once
// The view of the keyboard or the timeline beside the plots: no frame, no scroll bars, and
// neither the wheel nor keys reach its scene; the controller positions it. GUI thread only.
#include <QGraphicsView>

class SideGraphicsView : public QGraphicsView {
  Q_OBJECT

 public:
  explicit SideGraphicsView(QWidget* parent = nullptr);

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
