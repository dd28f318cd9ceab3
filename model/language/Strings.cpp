#include "model/language/Strings.h"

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

}  // namespace partivox_strings
