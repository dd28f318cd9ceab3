#include "editor/views/PlotsGraphicsView.h"

#include <QKeyEvent>
#include <QWheelEvent>

PlotsGraphicsView::PlotsGraphicsView(QWidget* parent) : QGraphicsView(parent) {
  setFrameShape(QFrame::NoFrame);
  // The harmonic guides follow the pointer, so the scene must see moves without a button.
  viewport()->setAttribute(Qt::WA_MouseTracking, true);
  setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
}

void PlotsGraphicsView::wheelEvent(QWheelEvent* event) {
  // Only the Ctrl bit counts: Ctrl+Shift and Ctrl+Alt zoom as well.
  if (event->modifiers() & Qt::ControlModifier) {
    event->accept();
    zoom_position_ = event->position().toPoint();
    const QPoint delta = event->angleDelta();
    emit Zoom(delta.x(), delta.y());
    return;
  }
  QGraphicsView::wheelEvent(event);
}

void PlotsGraphicsView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    emit EscapePressed();
    return;
  }
  QGraphicsView::keyPressEvent(event);
}

void PlotsGraphicsView::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  emit Resized();
}

void PlotsGraphicsView::scrollContentsBy(int dx, int dy) {
  QGraphicsView::scrollContentsBy(dx, dy);
  emit Scrolled();
}
