#include "net/crypto/MessageKey.h"

#include <openssl/crypto.h>

MessageKey::~MessageKey() { Wipe(); }

void MessageKey::Wipe() {
  OPENSSL_cleanse(bytes_.data(), bytes_.size());
  set_ = false;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool MessageKey::FromHex(const std::string& text, MessageKey* key) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  if (last - first != 2 * kSize) return false;
  MessageKey parsed;
  for (size_t i = 0; i < kSize; ++i) {
    const int high = HexDigit(text[first + 2 * i]);
    const int low = HexDigit(text[first + 2 * i + 1]);
    if (high < 0 || low < 0) return false;
    parsed.bytes_[i] = uint8_t(high << 4 | low);
  }
  parsed.set_ = true;
  *key = parsed;
  return true;
}

MessageKey MessageKey::FromBytes(const std::vector<uint8_t>& bytes) {
  MessageKey key;
  if (bytes.size() != kSize) return key;
  for (size_t i = 0; i < kSize; ++i) key.bytes_[i] = bytes[i];
  key.set_ = true;
  return key;
}

std::vector<uint8_t> MessageKey::Bytes() const {
  if (!set_) return {};
  return std::vector<uint8_t>(bytes_.begin(), bytes_.end());
}
