#include "net/facts/MachineIdHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

// Not a secret: it keeps this program's hash of the id apart from other programs' hashes of
// the same id, as the machine-id documentation asks of every program that needs a stable
// machine identifier.
const uint8_t kMachineIdNamespace[16] = {0x5d, 0x1e, 0x9a, 0x47, 0xc2, 0x03, 0x4b, 0x8e,
                                         0xa6, 0x71, 0x2f, 0xd8, 0x90, 0x3c, 0xe5, 0x14};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string HashedMachineId(const RawMachineId& raw) {
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  HMAC(EVP_sha256(), kMachineIdNamespace, sizeof(kMachineIdNamespace), raw.data(), raw.size(),
       digest, &digest_size);
  digest[6] = uint8_t((digest[6] & 0x0f) | 0x40);
  digest[8] = uint8_t((digest[8] & 0x3f) | 0x80);
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += digits[digest[i] >> 4];
    text += digits[digest[i] & 15];
  }
  OPENSSL_cleanse(digest, sizeof(digest));
  return text;
}

bool ParseRawMachineId(const std::string& text, RawMachineId* raw) {
  RawMachineId parsed{};
  int count = 0;
  int dashes = 0;
  size_t first = 0;
  size_t last = text.size();
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  for (size_t i = first; i < last; ++i) {
    const char c = text[i];
    // Dashes only where a UUID has them: after 8, 12, 16 and 20 digits.
    if (c == '-' && (count == 8 || count == 12 || count == 16 || count == 20)) {
      ++dashes;
      continue;
    }
    const int value = HexDigit(c);
    if (value < 0 || count >= 32) return false;
    parsed[count / 2] = uint8_t(parsed[count / 2] << 4 | value);
    ++count;
  }
  if (count != 32 || (dashes != 0 && dashes != 4)) return false;
  bool all_zero = true;
  for (uint8_t b : parsed) all_zero = all_zero && b == 0;
  if (all_zero) return false;
  *raw = parsed;
  OPENSSL_cleanse(parsed.data(), parsed.size());
  return true;
}
