#pragma once
#include "engine/decodekit/AudioDecoder.h"

namespace decodekit {

// RIFF WAVE reader of our own: integer PCM of 8, 16, 24 and 32 bits and IEEE float of 32
// and 64 bits, plain or extensible, in a RIFF form or an RF64/BW64 one (its data size in the
// ds64 chunk). Every chunk is checked against the bytes present; a data chunk that claims
// more than the file holds is read up to the last whole frame present.
class WavDecoder : public AudioDecoder {
 public:
  void Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const override;
};

}  // namespace decodekit
