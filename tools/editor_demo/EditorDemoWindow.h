#pragma once
// A plain window holding the editor's three views in the rows the main window gives them:
// the keyboard (or timeline) beside the plots, the timeline (or keyboard) below them behind
// a spacer.
#include <QWidget>

class PlotsGraphicsView;
class QSpacerItem;
class SideGraphicsView;

class EditorDemoWindow : public QWidget {
 public:
  EditorDemoWindow();

  PlotsGraphicsView* plots_view_;
  SideGraphicsView* below_view_;
  SideGraphicsView* beside_view_;
  QSpacerItem* spacer_;
};
