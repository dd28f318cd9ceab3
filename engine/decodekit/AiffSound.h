#pragma once
// Where an AIFF or AIFF-C file's PCM sound lies and how its frames read, from its common and
// sound data chunks: for what the file's bytes say of it that the platform decoder, which
// reads it, does not.
#include <cstddef>
#include <cstdint>

#include "engine/containers/ByteSource.h"
#include "engine/decodekit/ZeroTail.h"

namespace decodekit {

// The bytes open an AIFF or AIFF-C form.
bool IsAiffFile(const std::uint8_t* data, std::size_t size);

// The first form's sound: integer PCM of up to 32 bits, big- or little-endian, and IEEE
// float; false for another encoding or a form whose chunks are not there.
bool ReadAiffSound(const ByteSource& file, PcmSound& sound);

}  // namespace decodekit
