#include "app/chores/WindowClose.h"

#include <QApplication>
#include <QWidget>

bool CloseWindowForUpdate(QWidget* window) {
  if (!window) return true;
  const bool quit_on_close = QApplication::quitOnLastWindowClosed();
  QApplication::setQuitOnLastWindowClosed(false);
  const bool closed = window->close();
  QApplication::setQuitOnLastWindowClosed(quit_on_close);
  return closed;
}
