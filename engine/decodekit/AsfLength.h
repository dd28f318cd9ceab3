#pragma once
// What an ASF file (WMA) says of its sound: its file properties give the play duration and
// the file's size, its header and data objects their own sizes.
#include <cstddef>
#include <cstdint>

#include "engine/decodekit/ContainerLength.h"

namespace decodekit {

// The bytes open an ASF file: its header object's identifier.
bool IsAsfFile(const std::uint8_t* data, std::size_t size);

// The play duration less the preroll, as held seconds for a whole file of sound streams alone
// (a video's sound may end before its pictures), as the whole for a file cut short (the data
// object or the file's size past the bytes there are). None for a broadcast file, whose
// figures are not set, or a header that does not fit.
ContainerLength AsfLength(const std::uint8_t* data, std::size_t size);

}  // namespace decodekit
