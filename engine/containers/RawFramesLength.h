#pragma once
// Raw streams of frames left to the platform decoder: ADTS AAC, AC-3, E-AC-3 and MPEG audio
// of layers I and II (MP2) with no container around them. Nothing in them names the stream's
// length, but every frame's header names its own: a file whose last frame runs past its end
// was cut inside that frame. Tags and zeros after the last whole frame are no cut.
#include <cstddef>
#include <cstdint>

#include "engine/containers/ContainerLength.h"

namespace decodekit {

// The bytes open (after an ID3v2 tag, if any) with two frames in a row of one of these
// streams.
bool IsRawFrameStream(const std::uint8_t* data, std::size_t size);

// The stream walked frame by frame: cut when a frame that follows the one before declares
// bytes past the end. No length is held or named (-1, -1).
ContainerLength RawFramesLength(const std::uint8_t* data, std::size_t size);

}  // namespace decodekit
