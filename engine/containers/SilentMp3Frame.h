#pragma once
// An MP3 frame that decodes to silence, to stand for a frame damage took: a decoder given only
// bytes that are no frame has nothing to take the next frame's bit reservoir from, and drops
// that whole frame after the break too; after a silent frame it decodes it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace decodekit {

// The longest silent frame, of at most most_bytes, of the layer III stream whose frame header
// (four bytes) is given: its version, rate and channels, at the bit rate that fits; its side
// information all zeros (no main data, no bits of the reservoir), no checksum. Empty where the
// header is none of layer III, or no frame of it fits.
std::vector<std::uint8_t> SilentMp3Frame(const std::uint8_t* header, std::size_t most_bytes);

}  // namespace decodekit
