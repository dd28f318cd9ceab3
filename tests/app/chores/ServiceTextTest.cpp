// How much of the service's words the program shows.
#include <gtest/gtest.h>

#include <QString>

#include "app/chores/ServiceText.h"

namespace {

// Checks the 2000-character limit that BoundedServiceText puts on a service's text, counted in
// UTF-16 units as QString does, not in bytes. A longer text must come back as its own beginning, a
// line feed and the note.
const std::string kNote = "(cut)";

std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

}  // namespace

TEST(ServiceText, TextsUpTo2000CharactersStayWholeAndLongerOnesAreCutWithTheNote) {
  const std::string clef = "\xf0\x9d\x84\x9e";  // U+1D11E, two UTF-16 units
  struct Case {
    const char* name;
    std::string text;
    // For "x" and 1500 clefs it is 1999: the x and 999 clefs fill 1 + 2 * 999 units, and the next
    // clef would end at 2001.
    int shown_chars;  // before the note; 0: shown whole
  } cases[] = {
      {"short", "Version 9 is out.", 0},
      {"2000 letters", std::string(2000, 'x'), 0},
      {"2000 characters of short lines", Repeat("a\n", 1000), 0},
      {"1000 clefs", Repeat(clef, 1000), 0},
      {"2001 letters", std::string(2001, 'x'), 2000},
      {"umlauts, two bytes each", Repeat("\xc3\xa4", 3000), 2000},
      {"clefs, never half of one", "x" + Repeat(clef, 1500), 1999},
      {"15 MB", std::string(15 << 20, 'y'), 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bounded = BoundedServiceText(c.text, kNote);
    if (c.shown_chars == 0) {
      EXPECT_EQ(bounded, c.text);
      continue;
    }
    const QString shown = QString::fromStdString(bounded);
    ASSERT_TRUE(shown.endsWith(QString::fromStdString("\n" + kNote)));
    // The extra 1 is the line feed; the note is ASCII, so its bytes equal its units.
    const QString kept = shown.left(shown.size() - int(kNote.size()) - 1);
    EXPECT_EQ(kept.size(), c.shown_chars);
    EXPECT_EQ(kept, QString::fromStdString(c.text).left(c.shown_chars));
  }
}
