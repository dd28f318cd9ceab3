// The shared test main must give every suite a working GUI application without a display.
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

TEST(OffscreenPlatform, WidgetsWorkWithoutDisplay) {
  ASSERT_NE(qApp, nullptr);
  EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
  QWidget w;
  w.resize(120, 80);
  w.show();
  EXPECT_TRUE(w.isVisible());
}
