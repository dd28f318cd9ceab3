#include "net/crypto/AesCbc.h"

#include <memory>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

struct ContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

void Wipe(std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

// Runs whole blocks through one direction of the cipher. Padding is ours, so libcrypto's is off.
bool RunBlocks(bool encrypt, const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv,
               const uint8_t* input, size_t size, uint8_t* output) {
  Context context(EVP_CIPHER_CTX_new());
  if (!context) return false;
  if (EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(),
                        encrypt ? 1 : 0) != 1) {
    return false;
  }
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  int written = 0;
  if (EVP_CipherUpdate(context.get(), output, &written, input, int(size)) != 1) return false;
  int tail = 0;
  if (EVP_CipherFinal_ex(context.get(), output + written, &tail) != 1) return false;
  return size_t(written) + size_t(tail) == size;
}

}  // namespace

AesCbc::AesCbc(std::vector<uint8_t> key_bytes, std::vector<uint8_t> iv_bytes)
    : key(std::move(key_bytes)), iv(std::move(iv_bytes)) {}

AesCbc::~AesCbc() {
  Wipe(key);
  Wipe(iv);
}

bool AesCbc::Encrypt(const std::vector<uint8_t>& plaintext, std::vector<uint8_t>& out) const {
  out.clear();
  if (key.size() != kKeySize || iv.size() < kBlockSize) return false;
  if (plaintext.size() > kMaxPlaintextSize) return false;
  const size_t padding = kBlockSize - plaintext.size() % kBlockSize;
  std::vector<uint8_t> padded(plaintext);
  padded.insert(padded.end(), padding, uint8_t(padding));
  out.resize(padded.size());
  const bool ok = RunBlocks(true, key, iv, padded.data(), padded.size(), out.data());
  Wipe(padded);
  if (!ok) out.clear();
  return ok;
}

bool AesCbc::Decrypt(const std::vector<uint8_t>& ciphertext, std::vector<uint8_t>& out) const {
  if (key.size() != kKeySize || iv.size() < kBlockSize) return false;
  if (ciphertext.empty() || ciphertext.size() % kBlockSize != 0) return false;
  if (ciphertext.size() > 0x7fffffffu) return false;
  std::vector<uint8_t> plain(ciphertext.size());
  bool ok = RunBlocks(false, key, iv, ciphertext.data(), ciphertext.size(), plain.data());
  if (ok) {
    const uint8_t padding = plain.back();
    ok = padding >= 1 && padding <= kBlockSize;
    // Every padding byte is looked at, whatever the first mismatch, so the time taken
    // does not tell where the padding went wrong.
    uint8_t mismatch = 0;
    for (size_t i = 0; ok && i < padding; ++i) mismatch |= plain[plain.size() - 1 - i] ^ padding;
    ok = ok && mismatch == 0;
    if (ok) plain.resize(plain.size() - padding);
  }
  if (!ok) {
    Wipe(plain);
    return false;
  }
  out = std::move(plain);
  return true;
}
