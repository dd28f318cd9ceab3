#pragma once
// What an MP4 file (M4A) holds, by its own tables, for the platform decoder's output to be held
// against: a frame the platform's decoder cannot decode is left out without a word. Only the
// boxes the measure needs are read, each within its parent and the file.
#include <cstddef>
#include <cstdint>

namespace decodekit {

// The bytes open an MP4 file: its first box is "ftyp".
bool IsMp4File(const std::uint8_t* data, std::size_t size);

// The seconds the file's sound tracks hold at the least: each track's samples but its last
// by its time table ("stts", as many as its size table "stsz" counts), less the priming its
// edit list skips, and no longer than the edit list plays; the shortest track. -1 where the file gives
// no measure of its own: no sound track, a fragmented file (its samples lie in fragments
// the tables do not count), or a file cut inside its boxes.
double Mp4HeldSeconds(const std::uint8_t* data, std::size_t size);

}  // namespace decodekit
