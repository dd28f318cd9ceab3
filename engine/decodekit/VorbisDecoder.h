#pragma once
#include "engine/decodekit/AudioDecoder.h"

namespace decodekit {

// Ogg Vorbis through vorbisfile, reading from memory start to end. Chained streams must keep
// one format; a stream cut short keeps the audio before the cut.
class VorbisDecoder : public AudioDecoder {
 public:
  void Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const override;
};

}  // namespace decodekit
