#pragma once
// What a Sun/NeXT AU file says of its sound: its header names where the samples begin, how
// many bytes of them follow (unless written to a pipe), their encoding, rate and channels.
#include <cstddef>
#include <cstdint>

#include "engine/containers/ByteSource.h"
#include "engine/containers/ContainerLength.h"

namespace decodekit {

// The bytes open an AU file: ".snd" and a header of at least its 24 bytes.
bool IsAuFile(const std::uint8_t* data, std::size_t size);

// Whole: the seconds the declared data size holds, of an encoding of a fixed sample size; held:
// those the file's bytes hold of it. Cut: the declared data runs past the end of the file.
// None (-1, -1, not cut) for a size left unwritten or an encoding of no fixed sample size.
ContainerLength AuLength(const ByteSource& file);

}  // namespace decodekit
