#pragma once
#include "engine/decodekit/AudioDecoder.h"

namespace decodekit {

// RIFF WAVE reader of our own: integer PCM of 8, 16, 24 and 32 bits, IEEE float of 32 and 64
// bits and u-law and A-law, plain or extensible, in a RIFF form or an RF64/BW64 one (its data
// size in the ds64 chunk). Every chunk is checked against the bytes present; a data chunk
// that claims more than the file holds is read up to the last whole frame present. Where its
// audio lies is WavChunks' to find; what it holds beside what is read is told (HeldAudio).
class WavDecoder : public AudioDecoder {
 public:
  void Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const override;
};

}  // namespace decodekit
