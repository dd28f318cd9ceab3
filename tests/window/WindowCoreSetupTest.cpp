// The window core's set-up: the application's style sheet and dark palette, drops, and the
// title of a window without a file.
#include <QApplication>
#include <QPalette>
#include <QStyle>

#include "WindowFixture.h"

TEST_F(WindowFixture, StyleSheetAndPaletteOfTheApplication) {
  const QString sheet = WindowCore::ApplicationStyleSheet();
  EXPECT_EQ(sheet.size(), 1824);
  EXPECT_EQ(sheet.count('\n'), 71);
  EXPECT_TRUE(sheet.startsWith("\nQToolTip {\n  color: #000000;\n"));
  // An unchecked box is an outlined empty square on the dark panel, not a filled black one.
  EXPECT_TRUE(sheet.endsWith("QCheckBox::indicator:unchecked {\n    background-color: #191919;\n"
                             "    border: 1px solid #A0A0A0;\n}\n\n\n"));
  EXPECT_TRUE(sheet.contains("  background: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1,\n      stop: 0 rgb(142, 142, 142),"));
  EXPECT_TRUE(sheet.contains("    background-color: QLinearGradient(x1: 0, y1: 0, x2: 1, y2: 0,\n        stop: 0 rgb(31,30,31),"));

  MakeWindow();
  EXPECT_EQ(qApp->styleSheet(), sheet);
  const QPalette palette = QApplication::palette();
  EXPECT_EQ(palette.color(QPalette::Active, QPalette::Window), QColor(53, 53, 53));
  EXPECT_EQ(palette.color(QPalette::Active, QPalette::Base), QColor(25, 25, 25));
  EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Highlight), QColor(42, 130, 218));
  // Only Highlight, Text and Light differ when disabled.
  EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Highlight), QColor("#828282"));
  EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), QColor("#828282"));
  EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Light), QColor(Qt::transparent));
  EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::WindowText), QColor("#e6e6e6"));
  EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::ButtonText), QColor("#e6e6e6"));
}
