#pragma once
#include "engine/decodekit/AudioDecoder.h"

namespace decodekit {

// Core Audio Format reader of our own for the encodings a recorder or editor stores as samples:
// integer PCM of 8 to 32 bits and float of 32 and 64, either byte order, and u-law and A-law.
// Chunks (description, data) are walked as a WAV file's are, each checked against the bytes
// present; a data chunk whose size was left unwritten runs to the end of the file, and one
// that declares more than is present is read up to its last whole frame and announces the
// rest. Compressed encodings (ALAC, AAC) are not ours: they throw ForeignEncoding, which of
// an ALAC file carries what its packet table says the file holds (CafPackets.h); an ALAC file
// whose table does not add up throws InvalidHeader.
class CafDecoder : public AudioDecoder {
 public:
  void Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const override;
};

}  // namespace decodekit
