#pragma once
// A stream that reads on past damage in the middle of a container: the file's own bytes, with
// each damaged stretch passed over, for the platform decoder, which gives up at damage, to read
// every whole element after it at its own time.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace decodekit {

// A piece of the stream: the file's bytes from..to, or, where bytes is not empty, those.
struct StreamPiece {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::vector<std::uint8_t> bytes;
};
using ResumedStream = std::vector<StreamPiece>;

// Byte ranges of a file, rising and apart: at..end each.
using Stretches = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// An MP4 file of file_size bytes with each stretch made a free box, which readers pass over:
// the boxes after it stay where their offsets say. Empty where a stretch is too short to hold
// a box header.
ResumedStream Mp4WithStretchesFree(std::uint64_t file_size, const Stretches& stretches);

// The file of file_size bytes without the stretches: where its elements are of one size (ASF's
// packets) or each carry their place (Matroska's clusters), what follows stands whole.
ResumedStream WithStretchesLeftOut(std::uint64_t file_size, const Stretches& stretches);

// The same, with the pieces of in_place[i] standing where stretch i was (none past its size).
ResumedStream WithStretchesInPlace(std::uint64_t file_size, const Stretches& stretches,
                                   const std::vector<ResumedStream>& in_place);

// Bytes of the stream's own in place of the file's from at on.
struct BytesAt {
  std::uint64_t at = 0;
  std::vector<std::uint8_t> bytes;
};

// The stream with each of replaced (rising and apart) standing in place of the file's bytes it
// covers; empty where one does not lie inside a single piece of the file's bytes.
ResumedStream WithBytesReplaced(const ResumedStream& stream, const std::vector<BytesAt>& replaced);

// The stream as the platform decoder's helper takes it: "FROM-TO" for the file's bytes,
// "=HEX" for bytes of its own, "ZCOUNT" for a run of zeros longer than a box header and
// "FHHCOUNT" for a run as long of the byte of hex HH, joined by commas.
std::string PiecesText(const ResumedStream& stream);

}  // namespace decodekit
