#pragma once
#include "engine/decodekit/AudioDecoder.h"

namespace decodekit {

// MPEG audio layers 1 to 3 through libmpg123 in feed mode, decoded to float.
class Mp3Decoder : public AudioDecoder {
 public:
  void Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const override;
};

}  // namespace decodekit
