/*
 * Shows a scene without scroll bars; the empty wheel and key overrides keep QGraphicsView's own
 * scrolling from running.
 */
#include "editor/views/SideGraphicsView.h"

SideGraphicsView::SideGraphicsView(QWidget* parent) : QGraphicsView(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void SideGraphicsView::wheelEvent(QWheelEvent*) {}

void SideGraphicsView::keyPressEvent(QKeyEvent*) {}
