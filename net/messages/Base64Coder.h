#pragma once
// Standard Base64 text of raw bytes (RFC 4648 section 4 alphabet, "=" padding, no line
// breaks), for bytes that must stand in a log line or a text field. A small value: made for
// one use and dropped; Base64Encode changes nothing, so any thread may use its own coder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Base64Coder {
 public:
  Base64Coder();

  // Four characters for each started group of three bytes; a last group of one byte ends in
  // "==", one of two bytes in "=". An empty input gives an empty text.
  std::string Base64Encode(const std::vector<uint8_t>& bytes) const;

 private:
  std::string alphabet_;
};
