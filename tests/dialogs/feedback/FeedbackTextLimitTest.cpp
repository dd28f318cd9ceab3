// Counting and cutting feedback text by characters a reader sees, never splitting one.
#include <gtest/gtest.h>

#include "dialogs/feedback/FeedbackTextLimit.h"

namespace {

const QString kClef = QString::fromUcs4(U"\U0001D11E");         // outside the BMP: two units
const QString kEAcute = QStringLiteral("e") + QChar(0x0301);    // letter and combining accent
const QString kFlag = QString::fromUcs4(U"\U0001F1E9\U0001F1EA");  // two regional indicators

// The cases separate characters from both code units and code points: the flag is two code points
// in four units yet counts as 1, and the accented e is two code points that also count as 1.
TEST(FeedbackTextLimit, CountsCharactersNotCodeUnits) {
  struct Case {
    QString text;
    int characters;
  } cases[] = {
      {QString(), 0},
      {QStringLiteral("abc"), 3},
      {QStringLiteral("a\nb"), 3},
      {kClef + kClef, 2},
      {kEAcute + QStringLiteral("x"), 2},
      {kFlag, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CharacterCount(c.text), c.characters) << c.text.toStdString();
}

// The number to keep counts characters, so keeping 2 of "a", accented e, "b" returns three code
// units. A text no longer than the limit comes back whole, and a limit of 0 gives an empty one.
TEST(FeedbackTextLimit, CutsAtACharacterBoundary) {
  struct Case {
    QString text;
    int keep;
    QString expected;
  } cases[] = {
      {QStringLiteral("abcdef"), 3, QStringLiteral("abc")},
      {QStringLiteral("abc"), 3, QStringLiteral("abc")},
      {QStringLiteral("ab"), 3, QStringLiteral("ab")},
      {QStringLiteral("abc"), 0, QString()},
      {kClef + kClef + kClef, 2, kClef + kClef},
      {QStringLiteral("a") + kEAcute + QStringLiteral("b"), 2, QStringLiteral("a") + kEAcute},
      {kFlag + kFlag, 1, kFlag},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstCharacters(c.text, c.keep), c.expected) << c.text.toStdString();
}

}  // namespace
