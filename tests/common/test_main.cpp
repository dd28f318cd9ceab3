// Shared test main: every test executable runs inside a QApplication on the offscreen
// platform, so widgets, fonts and queued signals work without a display.
#include <QApplication>
#include <gtest/gtest.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  // As the program does it: the sheet-music page's web engine needs shared drawing contexts,
  // and as root its sandbox cannot start.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // Offscreen there is no OpenGL: a shown web view draws through Qt Quick's software path.
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
    qputenv("QT_QUICK_BACKEND", "software");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
