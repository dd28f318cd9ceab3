#pragma once
// What a Matroska or WebM file says of its sound: its segment's size, the Duration of its
// Info, and the times of its sound tracks' blocks, cluster by cluster.
#include <cstddef>
#include <cstdint>

#include "engine/containers/ByteSource.h"
#include "engine/containers/ContainerLength.h"

namespace decodekit {

// The bytes open an EBML file whose header names Matroska or WebM.
bool IsMatroskaFile(const std::uint8_t* data, std::size_t size);
// The same of a file's first within bytes, read from the file: only its EBML header is read.
bool IsMatroskaFile(const ByteSource& file, std::uint64_t within);

// Held: the time from the first block of each sound track to its last, less the gaps where
// its timestamps jump (BlockSpan.h), the least of them (a video's sound may end before its
// pictures, and the decoder reads one sound track). Cut: the segment, or a cluster or block
// inside it, runs past the end of the bytes there are; the whole is then the Duration less the
// first sound block's time, where Info gives one. Bytes after the last element of a segment
// of unknown size (tags, a writer's zeros) are no cut; zeros or a page where the rest should
// be are (FileTail.h), and without a Duration the zeros, at the rate of the clusters before
// them, give the whole, an estimate. Where the walk loses its place it goes on at the next
// cluster, to the end of the file; such a file is held at what its blocks cover, and at the
// least at its Duration less what a decoder may leave out. A run written twice, whose copy the
// elements after it follow on from, is left out of the stream read on with instead: every
// block is read once, and the run told (shifted, with the seconds it held). None where the
// file holds no sound track. Read from the file element by element: a block's payload is never
// read, but for its last few bytes where text follows it, and where the walk loses its place,
// the bytes before it, or those of the block it lost its place after, for a copy of those
// after (WrittenTwice.h).
ContainerLength MatroskaLength(const ByteSource& file);

}  // namespace decodekit
