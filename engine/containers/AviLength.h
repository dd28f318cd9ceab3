#pragma once
// What an AVI file (a camera's or an old editor's video, or sound alone) says of its sound:
// each stream's header names its length in its own units, and the movie list holds a chunk a
// frame or a block, each naming its stream and its size. Files past a gigabyte go on in further
// RIFF lists of their own (AVIX).
#include <cstddef>
#include <cstdint>

#include "engine/containers/ByteSource.h"
#include "engine/containers/ContainerLength.h"

namespace decodekit {

// The bytes open an AVI file: a RIFF list of the form "AVI ".
bool IsAviFile(const std::uint8_t* data, std::size_t size);

// The chunks walked one by one from the file, none of their media read. Held: the sound that
// the first sound stream's chunks carry, by its header's units; past damage the walk finds the
// next chunk of a stream whose size fits, followed by another, and goes on. Cut: a chunk runs
// past the end of the file, or zeros that run to the end begin inside one. Whole: the length
// the sound stream's header names; -1 where the file has no sound stream it can measure, or
// its sizes are the placeholders of a writer to a pipe. Sound alone, of linear samples, reads
// each damaged stretch as its samples, at its time; other files leave it out, told where the
// walk lost its place unless the chunks after it were written twice.
ContainerLength AviLength(const ByteSource& file);

}  // namespace decodekit
