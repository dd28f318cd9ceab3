#pragma once
// The plots scene: a SideScene that also says when the pointer has left the plots view, so
// that the harmonic guide lines can be hidden. GUI thread only.
#include "editor/scenes/SideScene.h"

class PlotsScene : public SideScene {
  Q_OBJECT

 public:
  PlotsScene();

 signals:
  void MouseLeftScene();

 protected:
  bool event(QEvent* event) override;
};
