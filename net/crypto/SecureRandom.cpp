#include "net/crypto/SecureRandom.h"

#include <climits>

#include <openssl/rand.h>

bool FillSecureRandom(size_t count, std::vector<uint8_t>& bytes) {
  bytes.assign(count, 0);
  if (count == 0) return true;
  if (count > size_t(INT_MAX) || RAND_bytes(bytes.data(), int(count)) != 1) {
    bytes.clear();
    return false;
  }
  return true;
}
