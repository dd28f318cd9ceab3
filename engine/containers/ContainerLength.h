#pragma once
// What a container left to the platform decoder (MP4, and the others measured beside it) says
// of its sound, for the decoder's output to be held against: the platform reads a cut or
// damaged file as far as it goes and says nothing. Each container's own reader lies in a file
// of its own beside this one (Mp4Length and the like); only the boxes a measure needs are read,
// each within its parent and the file.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/containers/ByteSource.h"
#include "engine/containers/ResumedStream.h"

namespace decodekit {

struct ContainerLength {
  // Where the first of the sound the file holds and a decoder leaves out lies, in seconds of
  // what is read before it; -1 where that is not known.
  double missing_from_seconds = -1;
  // Frames are lost between two, how many the bytes do not say (the frame before them is cut
  // short by the next): where, in seconds of what is read before them; -1 where none are.
  double frames_lost_at_seconds = -1;
  // Frames the walk found that a decoder drops without a word (a FLAC frame failing its
  // checksums), in order: where each begins on the sound's timeline and how long it lasts, in
  // seconds. The music after them comes early by their length unless it is put back.
  std::vector<std::pair<double, double>> dropped_seconds;
  // The seconds of sound the file holds at the least by its own tables, for frames the decoder
  // leaves out of them; -1 where the container gives no such measure.
  double held_seconds = -1;
  // The seconds the container says it holds whole (a declared duration, or the tables of a
  // file cut short); -1 where it says none.
  double whole_seconds = -1;
  // A box or element runs past the end of the file: the file was cut short.
  bool cut = false;
  // The missing seconds are reckoned from bytes at the stream's rate, not named by the file.
  bool estimated = false;
  // Of a file damaged in its middle, the stream that reads on past the damage to every whole
  // element after it; empty where the file itself is read.
  ResumedStream resumed;
  // Its tables or blocks time the sound (BlockSpan.h, an MP4's sample tables): where the
  // decoder's timestamps jump, the file holds a pause or frames the decoder dropped, kept as
  // silence so that what follows keeps its time. In other containers a jump is a join of two
  // recordings or a damaged clock, which the sound follows on across.
  bool pauses_timed = false;
  // The seconds of sound the walk found written twice (a resumed download), which a decoder
  // may read twice.
  double repeated_seconds = 0;
  // A range inside the media data written twice or missing, which the resumed stream puts
  // back in place: damage, however little it cost. Its music written twice and passed over,
  // or the seconds it left undecodable; from missing_from_seconds where that is known.
  bool shifted = false;
  double twice_passed_seconds = 0;
  double damaged_seconds = 0;
  // Of those, the seconds of damage that ends the sound stream, which no decoded sound follows
  // for silence to be placed before: silence stands for them after the decode, to the length
  // held.
  double damaged_at_end_seconds = 0;
  // Byte ranges of the file the decoder does not read on to (a chained Ogg file's link that
  // opens a stream of a serial met before), each to be decoded in turn after the file.
  Stretches apart_links;
};

// The bytes open a container measured here.
bool IsMeasuredContainer(const std::uint8_t* data, std::size_t size);

// The measure of the container the source opens; none (-1, -1, not cut) for a container that
// no measure here reads, or one whose boxes give none. An MP4 file is read box by box and a
// Matroska file element by element; an ASF file is read whole.
ContainerLength MeasureContainer(const ByteSource& file);
ContainerLength MeasureContainer(const std::uint8_t* data, std::size_t size);

}  // namespace decodekit
