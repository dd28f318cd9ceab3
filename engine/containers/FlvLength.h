#pragma once
// What an FLV file (a recorded stream, an old video site's download) says of its sound: a tag
// a frame or so, each naming its size and its time in milliseconds and followed by that size
// again; the script tag onMetaData names the duration its writer saw.
#include <cstddef>
#include <cstdint>

#include "engine/containers/ByteSource.h"
#include "engine/containers/ContainerLength.h"

namespace decodekit {

// The bytes open an FLV file: its signature and version 1.
bool IsFlvFile(const std::uint8_t* data, std::size_t size);

// The tags walked one by one from the file, none of their media read. Held: the time the sound
// tags cover, less the gaps their times jump across; past damage the walk finds the next tag
// whose size stands after it, and goes on. Cut: a tag runs past the end of the file, or zeros
// that run to the end begin inside one (a download made at its full size and stopped). Whole:
// the duration onMetaData names, where the file holds no pictures (whose duration may run past
// the sound's) or is cut; -1 where it names none. A sound tag's time that one damaged field set
// far from its neighbours, or past that duration, is mended, in the times counted and in the
// stream handed to the platform decoder.
ContainerLength FlvLength(const ByteSource& file);

}  // namespace decodekit
