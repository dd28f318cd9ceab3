#pragma once
// A raw AMR file (AMR-NB or AMR-WB in its storage format, as phones write voice memos): a magic
// line, then frames of 20 ms, each the size that its header byte's frame type names. Nothing
// names the stream's length and no frame carries a checksum, but every header has bits that
// must be zero and frame types that are never written: a header that breaks them is damage.
#include <cstddef>
#include <cstdint>

#include "engine/containers/ContainerLength.h"

namespace decodekit {

// The bytes open with the magic line of AMR-NB ("#!AMR\n") or AMR-WB ("#!AMR-WB\n").
bool IsAmrFile(const std::uint8_t* data, std::size_t size);

// The frames walked one by one. Held: the 20 ms of every whole frame found, past damage too,
// where the walk finds its step again at a run of good headers. Cut: the last frame found runs
// past the end of the file. Tags and stray bytes after the last frame are neither; the file
// names no whole (-1).
ContainerLength AmrFramesLength(const std::uint8_t* data, std::size_t size);

}  // namespace decodekit
