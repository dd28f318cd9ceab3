#pragma once
// Byte helpers for the message tests: hexadecimal in and out, and fields built by hand so a
// test states its bytes independently of the writers under test.
#include <cstdint>
#include <string>
#include <vector>

namespace net_test {

using Bytes = std::vector<uint8_t>;

// Hex digits, blanks ignored: "00 01 ff".
inline Bytes Hex(const std::string& text) {
  Bytes bytes;
  int high = -1;
  for (char c : text) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (value < 0) continue;
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(uint8_t(high << 4 | value));
      high = -1;
    }
  }
  return bytes;
}

inline std::string HexOf(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A field with an arbitrary declared length, so truncated and oversized fields can be made.
inline Bytes Field(uint16_t tag, const Bytes& payload, uint64_t declared_length) {
  Bytes bytes = {uint8_t(tag >> 8), uint8_t(tag)};
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(declared_length >> shift));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

inline Bytes Field(uint16_t tag, const Bytes& payload) { return Field(tag, payload, payload.size()); }

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// Tags of a well-formed field stream, in order.
inline std::vector<int> Tags(const Bytes& stream) {
  std::vector<int> tags;
  size_t position = 0;
  while (position + 6 <= stream.size()) {
    tags.push_back(stream[position] << 8 | stream[position + 1]);
    const uint32_t length = uint32_t(stream[position + 2]) << 24 | uint32_t(stream[position + 3]) << 16 |
                            uint32_t(stream[position + 4]) << 8 | stream[position + 5];
    position += 6 + length;
  }
  return tags;
}

// A small deterministic generator, so a failure repeats.
struct Lcg {
  uint64_t state;
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(state >> 33);
  }
};

}  // namespace net_test
