#pragma once
// A file whose head was written over (zeros, garbage) still carries, further on, the
// container its extension names: the platform decoder cannot open it, and the user is told
// of damage rather than of a format not read.
#include <cstddef>
#include <cstdint>
#include <string>

namespace decodekit {

// The extension names an MP4, ASF or Matroska file, the head opens no container or audio
// format, and past it lie that container's own marks: an MP4 movie, fragment or media box
// of a size the file holds, a Matroska cluster with its timestamp, an ASF data object or
// data packets one size apart.
bool CarriesContainerPastItsHead(const std::string& extension, const std::uint8_t* data,
                                 std::size_t size);

}  // namespace decodekit
