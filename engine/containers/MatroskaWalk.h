#pragma once
// The walk of a Matroska file's elements: its EBML header, and its segment's Info, Tracks and
// clusters, whose sound blocks' times it notes, going on where it loses its place
// (MatroskaLostPlace.h).
#include <cstdint>

#include "engine/containers/MatroskaReading.h"

namespace decodekit {
namespace mkv {

// The EBML header, within the first within bytes, names Matroska or WebM.
bool IsMatroska(Reading& r, std::uint64_t within);

// Reads the segment's elements, to its end or, where open_segment (its size unknown), to the
// end of the file.
void ReadSegment(Reading& r, const Element& segment, bool open_segment);

}  // namespace mkv
}  // namespace decodekit
