#pragma once
// How long a Matroska block of Opus lasts, read from the block itself: its lacing header gives
// its packets' sizes, and each packet's TOC byte the length and count of its frames. A writer
// that laces several packets a block leaves the steps between blocks no measure of the last
// block before a gap, which may hold fewer.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace decodekit {

// Reads count bytes at at, counted from the block's flags byte; false where they are not there.
using BlockBytes = std::function<bool(std::uint64_t at, std::uint8_t* out, std::size_t count)>;

// The seconds the Opus packets of a block last, its body from its flags byte on size bytes;
// -1 where its lacing or a packet's TOC cannot be read.
double OpusBlockSeconds(const BlockBytes& read, std::uint64_t size);

// The seconds one Opus packet lasts, by its TOC byte and, for a packet of code 3, the count
// after it; -1 for a packet too short to name them.
double OpusPacketSeconds(const std::uint8_t* packet, std::size_t size);

}  // namespace decodekit
