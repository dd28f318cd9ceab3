#pragma once
// AAC in LOAS (LATM), as broadcasts carry it and writers save it: most frames say they take
// the stream format of a frame before them, and only every so many carry it. The platform's
// parser forgets the first it meets and drops the frames after it until the next, so the
// stream is handed to it with the format written into every frame.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace decodekit {

// The stream with each frame that takes the format of the frame before carrying that format
// itself; the bytes before its first frame (an ID3v2 tag) and after its last whole one are
// kept as they are. Empty when the bytes are no LOAS stream, none of its frames needs the
// format written in, or a format is of a form not read here.
std::vector<std::uint8_t> LatmWithFormatInEveryFrame(const std::uint8_t* data, std::size_t size);

// The same for a stream that comes in pieces (a transport stream's PES), the format met in
// one piece written into the frames of the pieces after it.
class LatmFormatFiller {
 public:
  // The whole frames that open data, each that takes the format of one before carrying it,
  // then the bytes after them as they are, appended to out. False, out left as it was, where
  // a format is of a form not read here or a frame would grow past its most bytes.
  bool Fill(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out);
  // A frame was given the format.
  bool Changed() const { return changed_; }

 private:
  std::vector<std::uint8_t> format_;  // the bits of the last format met, one a byte
  bool changed_ = false;
};

}  // namespace decodekit
