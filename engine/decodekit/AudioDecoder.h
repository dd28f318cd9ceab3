#pragma once
// One codec of the decoding kit.
#include <cstddef>
#include <cstdint>

#include "engine/audiodata/DecodedAudio.h"

namespace decodekit {

// Decodes one encoded file held in memory. Decode fills an empty record and throws
// std::runtime_error with a readable reason when the bytes are not usable audio of this
// codec. Implementations keep no state between calls, so one instance serves any thread.
class AudioDecoder {
 public:
  virtual ~AudioDecoder() = default;
  virtual void Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const = 0;
};

}  // namespace decodekit
