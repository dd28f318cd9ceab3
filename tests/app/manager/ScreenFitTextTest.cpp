// A message box's text as the screen holds it, measured with the font that draws it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

#include "app/manager/ScreenFitText.h"

namespace {

const QString kNote = QStringLiteral("(cut)");

QString Repeat(const QString& piece, int times) {
  QString text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

}  // namespace

TEST(ScreenFitText, EveryTextFitsTheScreenAndAShortOneStaysAsItIs) {
  const QFont font = QApplication::font();
  const QFontMetrics metrics(font);
  const QRect screens[] = {QRect(0, 0, 640, 480), QRect(0, 0, 1280, 800), QRect(0, 0, 1920, 1080)};
  struct Case {
    const char* name;
    QString text;
    bool changed;  // broken or cut, as the screen needs
  } cases[] = {
      {"a sentence", QStringLiteral("Partivox is up to date. Version 9 is out."), false},
      {"a few lines", QStringLiteral("One.\nTwo.\nThree."), false},
      {"2000 characters of short lines", Repeat(QStringLiteral("a\n"), 1000), true},
      {"a long word", QString(2000, QLatin1Char('w')), true},
      {"a path of a few hundred pixels", QStringLiteral("Could not write ") + Repeat(QStringLiteral("/folder"), 6), false},
      {"a path wider than any screen", QStringLiteral("Could not write ") + Repeat(QStringLiteral("/folder"), 200), true},
      {"words", Repeat(QStringLiteral("Hello. "), 2000), true},
      {"clefs", Repeat(QString::fromUtf8("\xf0\x9d\x84\x9e"), 1000), true},
  };
  for (const QRect& screen : screens) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(screen.width()));
      const QString fitted = ScreenFitText(c.text, font, screen, kNote);
      if (!c.changed) {
        EXPECT_EQ(fitted, c.text);
        continue;
      }
      // Whatever is shown is the text's beginning, with breaks where words were too wide.
      const QString shown = fitted.endsWith(kNote) ? fitted.left(fitted.size() - kNote.size() - 1) : fitted;
      QString unbroken = shown;
      unbroken.remove(QLatin1Char('\n'));
      QString original = c.text;
      original.remove(QLatin1Char('\n'));
      EXPECT_TRUE(original.startsWith(unbroken));
      EXPECT_FALSE(shown.isEmpty());
      EXPECT_FALSE(shown.at(shown.size() - 1).isHighSurrogate());
      // It fits the screen's width with room for the margins, and its height with room for the buttons.
      const QRect needed = metrics.boundingRect(QRect(0, 0, screen.width() / 2, 1 << 24), Qt::TextWordWrap, fitted);
      EXPECT_LE(needed.width(), screen.width() - 100);
      EXPECT_LE(needed.height(), screen.height() - 3 * metrics.lineSpacing());
    }
  }
}
