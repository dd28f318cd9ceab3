#pragma once
#include "engine/decodekit/AudioDecoder.h"

namespace decodekit {

// WavPack (integer and float, lossless or lossy without a correction file) through the
// WavPack library, reading from memory.
class WavPackDecoder : public AudioDecoder {
 public:
  void Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const override;
};

}  // namespace decodekit
