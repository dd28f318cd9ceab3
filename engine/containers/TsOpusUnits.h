#pragma once
// What the Opus access units of one PES of a transport stream last, read from their own bytes:
// each opens with a control header (the prefix 0x7FE0, flags, its size in bytes of 255 and a
// last one below, then the samples at 48 kHz to trim from its start and its end where flagged),
// and its packet's TOC byte gives the length and count of its frames.
#include <cstddef>
#include <cstdint>

namespace decodekit {

// The bytes open with an Opus access unit's control header.
bool OpensOpusAccessUnit(const std::uint8_t* data, std::size_t size);

struct OpusUnitsLength {
  double seconds = -1;    // the packets' frames, trims taken off; -1 where they cannot be read
  double start_trim = 0;  // the seconds trimmed from the first unit's start
};

// Of the access units that fill size bytes exactly.
OpusUnitsLength OpusAccessUnitsLength(const std::uint8_t* data, std::size_t size);

}  // namespace decodekit
