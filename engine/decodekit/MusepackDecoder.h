#pragma once
#include "engine/decodekit/AudioDecoder.h"

namespace decodekit {

// Musepack (stream versions 7 and 8) through libmpcdec, reading from memory.
class MusepackDecoder : public AudioDecoder {
 public:
  void Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const override;
};

}  // namespace decodekit
