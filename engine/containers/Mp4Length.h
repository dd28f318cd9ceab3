#pragma once
// What an MP4 file (M4A) holds, by its own tables, for the platform decoder's output to be held
// against: a frame the platform's decoder cannot decode is left out without a word, and so is
// the rest of a file cut short. Only the boxes the measure needs are read, each within its
// parent and the file, and of the media data only FLAC frames, one at a time.
#include <cstddef>
#include <cstdint>

#include "engine/containers/ByteSource.h"
#include "engine/containers/ContainerLength.h"

namespace decodekit {

// The bytes open an MP4 file: its first box is "ftyp".
bool IsMp4File(const std::uint8_t* data, std::size_t size);

// The measure of an MP4 file, its movie box first or last, its samples in the movie's tables
// or in fragments after it:
// - cut: a top-level box runs past the end of the file, or a sound sample lies past it, or
//   zeros or a page lie where the rest should be (FileTail.h), or the fragments, every box
//   whole, play shorter than the movie's extends box or one segment index says;
// - held_seconds: what the sound tracks' samples before the end hold at the least, each
//   placed by its chunk's or run's offset: their times ("stts", or the runs' durations) but the
//   last sample's (of FLAC, which the decoder gives whole, every one), less the priming the
//   edit list skips and no longer than it plays; the shortest track;
// - missing_from_seconds: the time of the first FLAC frame in the tables or the fragments that
//   fails its own checksums (FlacFrameChecks.h), which the decoder drops;
// - whole_seconds, of a cut file only: the same of every sample the tables hold; of fragments,
//   where the file says how long they play whole (mehd, or one segment index for them all),
//   or where nothing of them lies past the end; else, of fragments cut by zeros to the end,
//   the zeros at the rate of what lies before them (estimated).
// -1 where the file gives no such measure: no sound track, edits that play pieces in an order
// of their own, sizes damaged, a movie box lost to a cut.
ContainerLength MeasureMp4(const ByteSource& file);
ContainerLength MeasureMp4(const std::uint8_t* data, std::size_t size);

}  // namespace decodekit
