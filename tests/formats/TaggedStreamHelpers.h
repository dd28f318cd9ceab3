#pragma once
// Helpers for format tests: hex fixtures and a view of a stream's top-level fields.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "formats/tagged/TaggedField.h"

namespace testformats {

// "00 01 0a" -> bytes; spaces and commas are ignored.
inline TaggedBytes Hex(const std::string& text) {
  TaggedBytes out;
  std::string digits;
  for (char c : text) {
    if (c != ' ' && c != ',') digits += c;
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return out;
}

struct FieldSpan {
  uint16_t tag;
  size_t offset;  // of the header
  size_t size;    // header and payload
};

// The top-level fields of a well-formed stream, in stream order.
inline std::vector<FieldSpan> Fields(const TaggedBytes& stream) {
  std::vector<FieldSpan> fields;
  size_t position = 0;
  while (position + 6 <= stream.size()) {
    const uint16_t tag = uint16_t(stream[position] << 8 | stream[position + 1]);
    const uint32_t length = uint32_t(stream[position + 2]) << 24 |
                            uint32_t(stream[position + 3]) << 16 |
                            uint32_t(stream[position + 4]) << 8 | stream[position + 5];
    fields.push_back({tag, position, 6 + size_t(length)});
    position += 6 + size_t(length);
  }
  return fields;
}

inline std::vector<int> Tags(const TaggedBytes& stream) {
  std::vector<int> tags;
  for (const FieldSpan& field : Fields(stream)) tags.push_back(field.tag);
  return tags;
}

// The whole field of the first occurrence of tag, or nothing.
inline TaggedBytes FieldBytes(const TaggedBytes& stream, uint16_t tag) {
  for (const FieldSpan& field : Fields(stream)) {
    if (field.tag == tag) {
      return TaggedBytes(stream.begin() + field.offset,
                         stream.begin() + field.offset + field.size);
    }
  }
  return {};
}

}  // namespace testformats
