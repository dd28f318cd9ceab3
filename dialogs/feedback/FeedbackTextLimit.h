#pragma once
// The feedback text's length limit, counted in characters as a reader sees them (grapheme
// clusters: an accented letter, an emoji with its modifiers or a CR LF pair is one), so a
// cut never splits a character.
#include <QString>

// The number of characters in text.
int CharacterCount(const QString& text);

// text cut back to its first max_characters characters; text itself when it is no longer.
QString FirstCharacters(const QString& text, int max_characters);
