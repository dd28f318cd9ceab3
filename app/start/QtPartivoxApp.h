#pragma once
// The program's application object: a QApplication that hands the operating system's
// file-open requests to the main window. Main thread only.
#include <QApplication>

class QtPartivoxApp : public QApplication {
 public:
  // `argc` must outlive the object (QApplication keeps a reference to it).
  QtPartivoxApp(int& argc, char** argv);
  ~QtPartivoxApp() override;

  bool event(QEvent* event) override;

  QObject* main_window_ = nullptr;  // not owned; null on the headless road
};
