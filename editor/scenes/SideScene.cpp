#include "editor/scenes/SideScene.h"

#include <QGraphicsSceneMouseEvent>

SideScene::SideScene() : QGraphicsScene(nullptr) {}

// Accepting first keeps the view from starting a rubber band or hand drag of its own; the
// base handler is skipped so that no item grabs the mouse or changes the scene's selection.
void SideScene::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  event->accept();
  const QPointF p = event->scenePos();
  emit MouseDown(p.x(), p.y(), event->button(), event->modifiers());
}

void SideScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  event->accept();
  const QPointF p = event->scenePos();
  emit MouseMove(p.x(), p.y(), event->modifiers());
}

void SideScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  event->accept();
  const QPointF p = event->scenePos();
  emit MouseUp(p.x(), p.y(), event->button());
}
