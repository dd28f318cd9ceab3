#pragma once
// AES-128 in CBC mode with PKCS#7 padding, the cipher of every web-service message, through
// libcrypto. A holder carries the key and the IV of one message; it is built from copies,
// used for one seal or one opening and dropped, and it wipes its copies when dropped. Each
// call has its own cipher context, so holders on different threads never disturb each other.
#include <cstddef>
#include <cstdint>
#include <vector>

struct AesCbc {
  static constexpr size_t kBlockSize = 16;
  static constexpr size_t kKeySize = 16;
  // The largest plaintext that still fits a message's 32-bit field lengths and the readers'
  // 2^31-byte limit once padded and wrapped in its envelope.
  static constexpr size_t kMaxPlaintextSize = 0x7fffffffu - 64;

  AesCbc(std::vector<uint8_t> key_bytes, std::vector<uint8_t> iv_bytes);
  ~AesCbc();
  AesCbc(const AesCbc&) = delete;
  AesCbc& operator=(const AesCbc&) = delete;

  // Replaces out with the ciphertext: plaintext plus p bytes of value p (p = 16 - n mod 16,
  // so 1 to 16), chained from the first 16 bytes of iv. False, with out empty, when the key
  // is not 16 bytes, the IV is shorter than 16, the plaintext is longer than
  // kMaxPlaintextSize or libcrypto fails. The plaintext is not changed.
  bool Encrypt(const std::vector<uint8_t>& plaintext, std::vector<uint8_t>& out) const;

  // Replaces out with the decrypted bytes less their padding. False, with out left as it
  // was, when the key is not 16 bytes, the IV is shorter than 16, the ciphertext is empty or
  // not whole blocks, or the padding is not well formed (last byte p from 1 to 16 and the
  // last p bytes all equal to p). Without an authentication tag a wrong key cannot be told
  // from a damaged message beyond that padding check.
  bool Decrypt(const std::vector<uint8_t>& ciphertext, std::vector<uint8_t>& out) const;

  std::vector<uint8_t> key;
  std::vector<uint8_t> iv;
};
