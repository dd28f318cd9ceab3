#pragma once
// What an Ogg file of a codec none of our decoders reads (Speex) says of its sound, for the
// platform decoder's output to be held against. Each page carries a checksum and its stream's
// page number, and the granule position of each counts the stream's samples: a page lost or
// damaged leaves the stream's length to the pages around it, which the decoder falls short of.
#include <cstddef>
#include <cstdint>

#include "engine/containers/ContainerLength.h"

namespace decodekit {

// The bytes open an Ogg file one of whose streams, opening at its start, is Speex.
bool IsOggSpeexFile(const std::uint8_t* data, std::size_t size);

// The pages walked (ReadOggPages). Held: the seconds the streams' granule positions count,
// lost pages included, where every stream's end is known; whole: the same, where the file is
// neither cut nor lost a page. Cut: the bytes stop inside a page, or the last stream stops
// before its end page.
ContainerLength OggLength(const std::uint8_t* data, std::size_t size);

}  // namespace decodekit
