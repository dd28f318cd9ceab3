/*
 * Walks the text from one grapheme boundary to the next, counting them or cutting at one.
 */
#include "dialogs/feedback/FeedbackTextLimit.h"

#include <QTextBoundaryFinder>

int CharacterCount(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int n = 0;
  while (finder.toNextBoundary() != -1) ++n;
  return n;
}

QString FirstCharacters(const QString& text, int max_characters) {
  if (max_characters <= 0) return QString();
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int n = 0;
  // The finder starts at 0, so each boundary found is the end of a character: for "e", a combining
  // accent and "x" they are 2 and 3, and a limit of 1 keeps two units.
  for (int at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
    if (++n == max_characters) return text.left(at);
  }
  return text;
}
