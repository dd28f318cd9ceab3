#pragma once
// The table of user-visible texts: one UTF-8 text per key, empty until a language file
// fills it. Code names the member it shows (strings->FILE_WRITE_FAILED); key strings are
// used only while a language file is read.
#include <string>

#include "model/language/StringKeys.h"

namespace partivox_strings {

struct Strings {
#define PX_STRING_MEMBER(key) std::string key;
  PX_STRING_KEYS(PX_STRING_MEMBER)
#undef PX_STRING_MEMBER

  // Sets every text to the empty string.
  void Clear();

  // Empties the table, then fills it from the whole text of one language file (a JSON
  // object mapping keys to texts; a leading byte-order mark is allowed). Throws the JSON
  // library's exceptions: parse_error for text that is not one JSON value, type_error for
  // a top level that is not an object or null, or a value that is neither text nor null.
  // Keys read before a bad value keep their texts; that key and later ones stay empty.
  void LoadJson(const std::string& text);
  // As LoadJson, but over the texts already there: a key the file lacks keeps its text.
  void MergeJson(const std::string& text);

  // Turns every no-break space (which keeps a figure beside its unit where a box wraps its
  // lines) into a plain one: for lines printed to a terminal or read by a script.
  void UsePlainSpaces();
};

// `text` with every no-break space a plain space.
std::string WithPlainSpaces(std::string text);

}  // namespace partivox_strings
