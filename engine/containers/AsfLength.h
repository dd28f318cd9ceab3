#pragma once
// What an ASF file (WMA, WMV) says of its sound: its file properties give the play duration
// and the file's size, its header and data objects their own sizes, its packets the times of
// its sound.
#include <cstddef>
#include <cstdint>

#include "engine/containers/ByteSource.h"
#include "engine/containers/ContainerLength.h"

namespace decodekit {

// The bytes open an ASF file: its header object's identifier.
bool IsAsfFile(const std::uint8_t* data, std::size_t size);

// Held: for a file of sound streams alone, the play duration less the preroll and less the
// gaps its sound's times jump across; beside pictures, which may run on past the sound, the
// time the sound's packets cover. Past damage the walk through the packets finds the next one.
// Cut: the data object or the file's size past the bytes there are; the whole is then the
// play duration. None for a broadcast file, whose figures are not set, or a header that does
// not fit. Read object by object from the file: the header's properties, each packet's fields
// and its payloads' heads, never a payload's data nor the index objects.
ContainerLength AsfLength(const ByteSource& file);

}  // namespace decodekit
