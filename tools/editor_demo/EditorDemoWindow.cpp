/*
 * Lays out the three editor views in two rows and leaves their content to the display manager that
 * receives the pointers. The views are children of the window, so those pointers hold only while
 * it lives.
 */
#include "tools/editor_demo/EditorDemoWindow.h"

#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "editor/views/PlotsGraphicsView.h"
#include "editor/views/SideGraphicsView.h"

EditorDemoWindow::EditorDemoWindow() {
  setWindowTitle(QStringLiteral("Partivox editor demo"));
  setStyleSheet(QStringLiteral("background-color: #2d2d30;"));
  below_view_ = new SideGraphicsView(this);
  beside_view_ = new SideGraphicsView(this);
  plots_view_ = new PlotsGraphicsView(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* view_row = new QHBoxLayout();
  view_row->setSpacing(0);
  view_row->addWidget(beside_view_);
  view_row->addWidget(plots_view_);
  auto* lower_row = new QHBoxLayout();
  lower_row->setSpacing(0);
  // Starts with no size; the layout takes ownership, so the member only refers to it.
  spacer_ = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
  lower_row->addItem(spacer_);
  lower_row->addWidget(below_view_);
  column->addLayout(view_row, 1);
  column->addLayout(lower_row, 0);
}
