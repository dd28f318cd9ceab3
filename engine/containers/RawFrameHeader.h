#pragma once
// The header of a frame of a self-delimiting sound stream: ADTS AAC, AAC in LOAS (LATM), AC-3,
// E-AC-3 and MPEG audio. Each opens with a sync word and names its own length, which the walks
// of raw streams and of a transport stream's PES follow frame to frame.
#include <cstddef>
#include <cstdint>

namespace decodekit {

enum class RawFrameKind { kNone, kAdts, kLoas, kAc3, kEac3, kMpeg };

// A frame header, as far as its length, the fields a stream keeps from frame to frame and the
// time it plays.
struct RawFrame {
  RawFrameKind kind = RawFrameKind::kNone;
  std::size_t bytes = 0;
  unsigned format = 0;
  // The seconds of sound it plays; 0 for a substream that plays beside another frame, -1 for
  // a LOAS frame that takes the format of the one before.
  double seconds = 0;
  bool layer3 = false;  // MPEG audio of layer III, whose frames may lean on those before
};

// The frame whose header opens p, of avail bytes at the most; kind kNone where none does.
RawFrame ParseRawFrame(const std::uint8_t* p, std::size_t avail);

// The bytes of a header of the kind before its payload, a CRC's not counted.
std::size_t RawFrameHeaderBytes(RawFrameKind kind);

// frame is of first's stream: the same kind and the fields a stream keeps.
inline bool SameRawStream(const RawFrame& first, const RawFrame& frame) {
  return frame.kind == first.kind && frame.format == first.format;
}

}  // namespace decodekit
