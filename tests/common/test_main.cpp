// Shared test main: every test executable runs inside a QApplication on the offscreen
// platform, so widgets, fonts and queued signals work without a display, in a home folder of
// the run's own, and fails when a test left a program it started running.
#include <QApplication>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>

#include "common/LeftProcesses.h"
#include "common/TestHome.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QByteArray mark = leftprocesses::MarkThisRun();
  ::testing::InitGoogleTest(&argc, argv);
  // As the program does it: the sheet-music page's web engine needs shared drawing contexts,
  // and as root its sandbox cannot start.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // Offscreen there is no OpenGL: a shown web view draws through Qt Quick's software path.
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
    qputenv("QT_QUICK_BACKEND", "software");
  QApplication app(argc, argv);
  // Nothing a test reads comes from the user's own home, even where its fixture makes none.
  TestHome home;
  int result = RUN_ALL_TESTS();
  const std::vector<pid_t> left = leftprocesses::Find(mark);
  for (pid_t pid : left) {
    std::cerr << "A test left a program running: pid " << pid << " ("
              << leftprocesses::NameOf(pid).toStdString() << "), ended now" << std::endl;
    kill(pid, SIGKILL);
  }
  if (!left.empty()) result = 1;
  return result;
}
