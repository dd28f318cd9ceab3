#pragma once
#include "engine/decodekit/AudioDecoder.h"

namespace decodekit {

// FLAC in Ogg, read as native FLAC: each link's packets, unwrapped, make a native stream (the
// mapping's first packet carries "fLaC" and the stream information after a header of its own,
// each further header packet a metadata block, each audio packet one frame), and the links, one
// after the other, are read as joined native files are (see FlacDecoder). A page that opens a
// stream opens a link, also of a serial met before: two files of `flac --ogg` made in one
// second share one. A page lost leaves its frames missing, which the FLAC reader tells.
class OggFlacDecoder : public AudioDecoder {
 public:
  void Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const override;
};

}  // namespace decodekit
