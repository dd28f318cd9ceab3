#include "net/messages/SealedEnvelope.h"

#include "formats/project/QuietFieldWalk.h"
#include "net/crypto/AesCbc.h"
#include "net/crypto/SecureRandom.h"

bool ReadSealedEnvelope(SealedEnvelope& envelope, const TaggedBytes& body) {
  envelope.iv.clear();
  envelope.ciphertext.clear();
  QuietFieldWalk walk(body);
  return walk.Run([&](const TaggedFieldView& field) {
    if (field.tag == SealedEnvelope::kIvTag) return walk.Bytes(field, envelope.iv);
    if (field.tag == SealedEnvelope::kCiphertextTag) return walk.Bytes(field, envelope.ciphertext);
    return QuietFieldWalk::Skip(field);
  });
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
  // A longer IV field is the service's concern; its first 16 bytes are the chaining value.
  if (sealed.iv.size() < SealedEnvelope::kIvSize) return false;
  const AesCbc cipher(key.Bytes(), sealed.iv);
  return cipher.Decrypt(sealed.ciphertext, plaintext);
}
