#pragma once
// What a Matroska or WebM file says of its sound: its segment's size, the Duration of its
// Info, and the times of its sound tracks' blocks, cluster by cluster.
#include <cstddef>
#include <cstdint>

#include "engine/decodekit/ContainerLength.h"

namespace decodekit {

// The bytes open an EBML file whose header names Matroska or WebM.
bool IsMatroskaFile(const std::uint8_t* data, std::size_t size);

// Held: the time from the first block of each sound track to its last, the least of them
// (a video's sound may end before its pictures, and the decoder reads one sound track).
// Cut: the segment, or an element inside it, runs past the end of the bytes there are; the
// whole is then the Duration less the first sound block's time, where Info gives one. None
// where the file holds no sound track or its elements cannot be followed.
ContainerLength MatroskaLength(const std::uint8_t* data, std::size_t size);

}  // namespace decodekit
