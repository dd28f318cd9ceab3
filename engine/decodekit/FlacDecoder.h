#pragma once
#include "engine/decodekit/AudioDecoder.h"

namespace decodekit {

// Native FLAC through libFLAC's stream decoder, reading from memory through its callbacks.
// Samples of any bit depth are scaled to -1..1; a stream cut short keeps its whole frames.
class FlacDecoder : public AudioDecoder {
 public:
  void Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const override;
};

}  // namespace decodekit
