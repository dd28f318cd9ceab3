#pragma once
#include "engine/decodekit/AudioDecoder.h"

namespace decodekit {

// Ogg Opus through opusfile, from memory; the output is always 48000 Hz, as Opus decodes.
class OpusDecoder : public AudioDecoder {
 public:
  void Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const override;
};

}  // namespace decodekit
