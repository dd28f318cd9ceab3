#include "editor/scenes/PlotsScene.h"

#include <QEvent>

PlotsScene::PlotsScene() = default;

bool PlotsScene::event(QEvent* event) {
  // The view hands its viewport's Leave to the scene; hover leaves of items do not count.
  if (event->type() == QEvent::Leave) emit MouseLeftScene();
  return SideScene::event(event);
}
