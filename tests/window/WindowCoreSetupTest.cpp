// The window core's set-up: the application's style sheet and dark palette, drops, and the
// title of a window without a file.
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <algorithm>

#include "WindowFixture.h"
#include "window/forms/MainForm.h"

TEST_F(WindowFixture, StyleSheetAndPaletteOfTheApplication) {
  const QString sheet = WindowCore::ApplicationStyleSheet();
  EXPECT_EQ(sheet.size(), 1991);
  EXPECT_EQ(sheet.count('\n'), 79);
  EXPECT_TRUE(sheet.startsWith("\nQToolTip {\n  color: #000000;\n"));
  // An unchecked box is an outlined empty square on the dark panel, not a filled black one;
  // a checked one the same square with its tick.
  EXPECT_TRUE(sheet.contains("QCheckBox::indicator:unchecked {\n    background-color: #191919;\n"
                             "    border: 1px solid #A0A0A0;\n}\n"));
  EXPECT_TRUE(sheet.endsWith("QCheckBox::indicator:checked {\n    background-color: #191919;\n"
                             "    border: 1px solid #A0A0A0;\n    image: url(:/images/check);\n}\n\n\n"));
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

namespace {

// The box a check box draws, as the part of its indicator's square that differs from the
// panel behind it.
QRect DrawnIndicator(QCheckBox& box) {
  const QImage image = box.grab().toImage();
  const QColor behind = image.pixelColor(image.width() - 1, 0);
  QRect drawn;
  const int across = std::min(image.width(), box.height() + 4);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < across; ++x) {
      if (image.pixelColor(x, y) != behind) drawn |= QRect(x, y, 1, 1);
    }
  }
  return drawn;
}

}  // namespace

// Ticked or not, a box is the same size in the window, at every interface scale.
TEST_F(WindowFixture, CheckedAndUncheckedBoxesAreTheSameSize) {
  MainWindow& w = MakeWindow();
  w.show();
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    w.SetUiScale(scale);
    QCheckBox* box = w.Form()->note_lines_checkbox;
    box->setText(QString());
    box->setIcon(QIcon());
    box->setChecked(false);
    const QRect unchecked = DrawnIndicator(*box);
    box->setChecked(true);
    const QRect checked = DrawnIndicator(*box);
    EXPECT_FALSE(unchecked.isEmpty());
    EXPECT_EQ(checked.size(), unchecked.size());
    EXPECT_EQ(checked.topLeft(), unchecked.topLeft());
  }
}
