#pragma once
// AAC in LOAS (LATM), as broadcasts carry it and writers save it: most frames say they take
// the stream format of a frame before them, and only every so many carry it. The platform's
// parser forgets the first it meets and drops the frames after it until the next, so the
// stream is handed to it with the format written into every frame.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace decodekit {

// The stream with each frame that takes the format of the frame before carrying that format
// itself; the bytes before its first frame (an ID3v2 tag) and after its last whole one are
// kept as they are. Empty when the bytes are no LOAS stream, none of its frames needs the
// format written in, or a format is of a form not read here.
std::vector<std::uint8_t> LatmWithFormatInEveryFrame(const std::uint8_t* data, std::size_t size);

}  // namespace decodekit
