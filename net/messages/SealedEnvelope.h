#pragma once
// The sealed envelope, the whole body of every web-service request and reply: tagged field 1
// holding a fresh 16-byte IV, then tagged field 2 holding the AES-128-CBC ciphertext of the
// message's own tagged fields under the installation's message key. Stateless functions; any
// thread may call them, each builds its own cipher holder.
//
// Replies arrive from outside and are checked before they are trusted: a body without an IV
// field (whatever else it holds: an HTML page, random or compressed bytes, a single byte), an
// IV or ciphertext field that runs past the end of the body, an IV shorter than 16 bytes, a
// ciphertext that is not whole blocks, or wrong padding makes the opening fail. What the
// service's format allows opens: fields in any order, other tags, 1 to 5 stray bytes after the
// last field, a field of another tag running past the end (the reading stops there), and a
// reply with its IV but without ciphertext, which opens to no fields. The envelope carries no authentication tag (the service's format
// has none), so a reply that passes these checks is still read by its decoder as untrusted
// input; the strict padding check at least refuses most damaged and wrong-key replies.
#include <cstddef>
#include <cstdint>

#include "formats/tagged/TaggedField.h"
#include "net/crypto/MessageKey.h"

struct SealedEnvelope {
  static constexpr uint16_t kIvTag = 1;
  static constexpr uint16_t kCiphertextTag = 2;
  static constexpr size_t kIvSize = 16;
  // Tags and lengths of the two fields.
  static constexpr size_t kOverhead = 2 * tagged::kFieldHeaderSize + kIvSize;

  TaggedBytes iv;
  TaggedBytes ciphertext;
};

// Empties the envelope, then appends the payloads of tag-1 fields to iv and of tag-2 fields
// to ciphertext, in order, whichever order they come in; fields of other tags are passed over.
// Fewer than six bytes left, or a field of another tag running past the end, end the reading
// with what was read. False when an IV or ciphertext field runs past the end of the body: a
// cut or damaged reply. Never reads outside the body.
bool ReadSealedEnvelope(SealedEnvelope& envelope, const TaggedBytes& body);

// Replaces envelope with the sealed form of plaintext: 28 + 16 * (n / 16 + 1) bytes for n
// bytes. False, with envelope empty, when the key is not set, no random IV can be drawn or
// the plaintext is too long for a message. The plaintext is not changed.
bool SealMessage(const MessageKey& key, const TaggedBytes& plaintext, TaggedBytes& envelope);

// Opens a reply body sealed under key; replaces plaintext with the reply's own tagged fields
// (none for a reply of an IV without ciphertext). False, with plaintext untouched, when the
// key is not set or the body fails the checks above.
bool OpenReply(const MessageKey& key, const TaggedBytes& body, TaggedBytes& plaintext);
