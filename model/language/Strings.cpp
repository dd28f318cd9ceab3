#include "model/language/Strings.h"

#include <utility>

#include <nlohmann/json.hpp>

namespace partivox_strings {

void Strings::Clear() {
#define PX_STRING_CLEAR(key) key.clear();
  PX_STRING_KEYS(PX_STRING_CLEAR)
#undef PX_STRING_CLEAR
}

void Strings::LoadJson(const std::string& text) {
  Clear();
  MergeJson(text);
}

void Strings::MergeJson(const std::string& text) {
  nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end());
  // The mutable operator[] turns a null document into an object and throws on any other
  // kind that is not an object; a missing key reads as null and leaves its text empty.
#define PX_STRING_LOAD(key)                       \
  {                                               \
    nlohmann::json& value = doc[#key];            \
    if (!value.is_null()) key = value.get<std::string>(); \
  }
  PX_STRING_KEYS(PX_STRING_LOAD)
#undef PX_STRING_LOAD
}

void Strings::UsePlainSpaces() {
#define PX_STRING_PLAIN(key) key = WithPlainSpaces(std::move(key));
  PX_STRING_KEYS(PX_STRING_PLAIN)
#undef PX_STRING_PLAIN
}

std::string WithPlainSpaces(std::string text) {
  static const std::string no_break = "\xC2\xA0";  // U+00A0 in UTF-8
  for (size_t at = text.find(no_break); at != std::string::npos; at = text.find(no_break, at + 1))
    text.replace(at, no_break.size(), 1, ' ');
  return text;
}

}  // namespace partivox_strings
