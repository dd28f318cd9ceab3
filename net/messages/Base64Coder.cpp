#include "net/messages/Base64Coder.h"

Base64Coder::Base64Coder()
    : alphabet_("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/") {}

std::string Base64Coder::Base64Encode(const std::vector<uint8_t>& bytes) const {
  const size_t n = bytes.size();
  // Sized once; groups are written in place and the pad characters overwrite the end.
  std::string text(((n + 2) / 3) * 4, '=');
  size_t out = 0;
  for (size_t i = 0; i < n; i += 3) {
    const uint32_t b0 = bytes[i];
    const uint32_t b1 = i + 1 < n ? bytes[i + 1] : 0;
    const uint32_t b2 = i + 2 < n ? bytes[i + 2] : 0;
    const uint32_t v = b0 << 16 | b1 << 8 | b2;
    text[out++] = alphabet_[(v >> 18) & 63];
    text[out++] = alphabet_[(v >> 12) & 63];
    text[out++] = alphabet_[(v >> 6) & 63];
    text[out++] = alphabet_[v & 63];
  }
  static const size_t kPads[3] = {0, 2, 1};
  const size_t pads = kPads[n % 3];
  for (size_t i = 0; i < pads; ++i) text[text.size() - 1 - i] = '=';
  return text;
}
