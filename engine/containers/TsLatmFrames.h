#pragma once
// AAC in LOAS (LATM) in a transport stream, as DVB broadcasts carry it and ffmpeg writes it
// (`-mpegts_flags latm`): most frames take the stream format of a frame before, which the
// platform's parser forgets as it does in a raw LATM stream (LatmFrames.h). The stream is
// handed to it with the format written into every frame of each of the sound's PES.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace decodekit {

// The bytes open a transport stream, and a packet of them before any damage opens a PES of
// LOAS sound.
bool IsTsOfLatm(const std::uint8_t* data, std::size_t size);

// The stream with each PES of a LOAS sound rewritten so, its length named anew and its
// packets laid out again in their place (the first keeps its clock reference, the counter
// steps on); every other packet, and each PES that is damaged (short of or past its length,
// a counter broken) or could not be rewritten, is kept as it is, but for a program table that
// calls the sound private data (as M2TS does), which names it LATM. Empty when the bytes are no
// transport stream, or none of the sound's frames needs the format written in.
std::vector<std::uint8_t> TsWithLatmFormatInEveryFrame(const std::uint8_t* data, std::size_t size);

}  // namespace decodekit
