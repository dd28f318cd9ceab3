#include "net/messages/SealedEnvelope.h"

#include "net/crypto/AesCbc.h"
#include "net/crypto/SecureRandom.h"

bool ReadSealedEnvelope(SealedEnvelope& envelope, const TaggedBytes& body) {
  envelope.iv.clear();
  envelope.ciphertext.clear();
  const uint64_t size = body.size();
  if (size > tagged::kMaxPayloadLength) return false;
  const bool big_endian_host = HostIsBigEndian();
  uint64_t position = 0;
  while (position < size) {
    // A few bytes after the last whole field hold no field: the service's padding, ignored.
    if (size - position < uint64_t(tagged::kFieldHeaderSize)) return true;
    uint16_t tag = 0;
    uint32_t length = 0;
    const int32_t start = ReadFieldHeader(big_endian_host, body, int32_t(position), tag, length);
    const bool known = tag == SealedEnvelope::kIvTag || tag == SealedEnvelope::kCiphertextTag;
    if (length > size - uint64_t(start)) {
      // Another tag running past the end ends the reading with what came before it; a cut IV
      // or ciphertext is a damaged reply.
      return !known;
    }
    if (tag == SealedEnvelope::kIvTag) ReadBytesValue(body, length, start, envelope.iv);
    if (tag == SealedEnvelope::kCiphertextTag) ReadBytesValue(body, length, start, envelope.ciphertext);
    position = uint64_t(start) + length;
  }
  return true;
}

bool SealMessage(const MessageKey& key, const TaggedBytes& plaintext, TaggedBytes& envelope) {
  envelope.clear();
  if (!key.IsSet()) return false;
  SealedEnvelope sealed;
  if (!FillSecureRandom(SealedEnvelope::kIvSize, sealed.iv)) return false;
  {
    const AesCbc cipher(key.Bytes(), sealed.iv);
    if (!cipher.Encrypt(plaintext, sealed.ciphertext)) return false;
  }
  const bool big_endian_host = HostIsBigEndian();
  TaggedBytes out;
  out.reserve(SealedEnvelope::kOverhead + sealed.ciphertext.size());
  WriteBytesField(big_endian_host, SealedEnvelope::kIvTag, sealed.iv, out);
  WriteBytesField(big_endian_host, SealedEnvelope::kCiphertextTag, sealed.ciphertext, out);
  envelope = std::move(out);
  return true;
}

bool OpenReply(const MessageKey& key, const TaggedBytes& body, TaggedBytes& plaintext) {
  if (!key.IsSet()) return false;
  SealedEnvelope sealed;
  if (!ReadSealedEnvelope(sealed, body)) return false;
  // Every reply the service seals starts from its IV. A body without one is no envelope at
  // all (an error page, a login page, noise), never an empty answer. A longer IV field is the
  // service's concern; its first 16 bytes are the chaining value.
  if (sealed.iv.size() < SealedEnvelope::kIvSize) return false;
  // An IV without ciphertext carries no fields: an answer with nothing in it.
  if (sealed.ciphertext.empty()) {
    plaintext.clear();
    return true;
  }
  const AesCbc cipher(key.Bytes(), sealed.iv);
  return cipher.Decrypt(sealed.ciphertext, plaintext);
}
