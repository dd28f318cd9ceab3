#pragma once
// Where an AU or W64 file's PCM sound lies and how its frames read, from its header: for what
// the file's bytes say of it that the platform decoder, which reads it, does not (zeros where
// the rest of a download should be).
#include "engine/containers/ByteSource.h"
#include "engine/decodekit/ZeroTail.h"

namespace decodekit {

// An AU file's sound: linear integers of 8 to 32 bits and IEEE float, big-endian; false for
// u-law, A-law and other encodings, whose zero bytes are no silence. A size left unwritten runs
// to the end of the file.
bool ReadAuSound(const ByteSource& file, PcmSound& sound);

// A W64 file's sound: integer PCM of 8 to 32 bits and IEEE float, little-endian, from its
// format and data chunks. A size left unwritten runs to the end of the file.
bool ReadW64Sound(const ByteSource& file, PcmSound& sound);

// A VOC file of one sound block (as sox writes it) of linear samples: 16-bit signed or 8-bit
// unsigned, from its format on to where its size, taken past the wraps of its three bytes and
// the few bytes it may fall short by, meets the terminator or the end of the file. False for
// a VOC of many blocks, whose headers stand between its samples.
bool ReadVocSound(const ByteSource& file, PcmSound& sound);

}  // namespace decodekit
