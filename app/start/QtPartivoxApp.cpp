#include "app/start/QtPartivoxApp.h"

#include <QEvent>

QtPartivoxApp::QtPartivoxApp(int& argc, char** argv) : QApplication(argc, argv) {}

QtPartivoxApp::~QtPartivoxApp() = default;

bool QtPartivoxApp::event(QEvent* event) {
  if (event->type() != QEvent::FileOpen) return QApplication::event(event);
  // A file-open request without a window (headless, or before the window exists) is dropped.
  if (main_window_) QCoreApplication::sendEvent(main_window_, event);
  return true;
}
