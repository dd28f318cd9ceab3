#pragma once
// A graphics scene that turns every mouse press, move and release into one signal with the
// scene point, and never hands them on to its items: the editor's controller interprets all
// mouse input, and no item handles the mouse. GUI thread only.
#include <QGraphicsScene>

class SideScene : public QGraphicsScene {
  Q_OBJECT

 public:
  SideScene();

 signals:
  void MouseDown(double x, double y, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void MouseMove(double x, double y, Qt::KeyboardModifiers modifiers);
  void MouseUp(double x, double y, Qt::MouseButton button);

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
};
