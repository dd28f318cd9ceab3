#pragma once
// The flat and sharp texts (UTF-8) used in key names and combo-box items: the music symbols
// U+266D and U+266F where the font can draw them, else "b" and "#". Plain value; built on
// the GUI thread (it asks the font), copied freely afterwards.
#include <functional>
#include <string>

#include <QChar>

class QFont;

struct AccidentalSymbols {
  std::string flat = "b";
  std::string sharp = "#";

  // With the application's default font; plain "b" and "#" when no GUI application runs.
  AccidentalSymbols();
  explicit AccidentalSymbols(const QFont& font);
  // The seam behind both: has_glyph tells whether a character can be drawn.
  explicit AccidentalSymbols(const std::function<bool(QChar)>& has_glyph);
};
