#include "app/language/EnglishFallback.h"

#include <exception>

const partivox_strings::Strings& EnglishFallbackTable() {
  static const partivox_strings::Strings table = [] {
    partivox_strings::Strings t;
    try {
      t.LoadJson(EnglishLanguageJson());
    } catch (const std::exception&) {
      // The build's own file is checked by the tests; a table this far is still the best.
    }
    return t;
  }();
  return table;
}
