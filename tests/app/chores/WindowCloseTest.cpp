// Closing the main window ahead of the updater: the window's own close handling decides, and
// the updater's window that follows is not taken down by the application quitting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QWidget>

#include "app/chores/WindowClose.h"
#include "common/TimeScale.h"

namespace {

// A window whose close handling keeps it open (as a Cancel at the save question does).
class KeptWindow : public QWidget {
 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

TEST(WindowCloseForUpdate, TheUpdatersWindowOutlivesTheClosedMainWindow) {
  ASSERT_TRUE(QApplication::quitOnLastWindowClosed());
  QWidget main_window;
  main_window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window, testtime::Ms(5000)));
  EXPECT_TRUE(CloseWindowForUpdate(&main_window));
  EXPECT_FALSE(main_window.isVisible());
  EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
  QWidget updater;
  updater.show();
  QTest::qWait(100);
  EXPECT_TRUE(updater.isVisible());
}

TEST(WindowCloseForUpdate, AWindowThatStaysOpenSaysSo) {
  KeptWindow main_window;
  main_window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window, testtime::Ms(5000)));
  EXPECT_FALSE(CloseWindowForUpdate(&main_window));
  EXPECT_TRUE(main_window.isVisible());
}

}  // namespace
