#pragma once
// What lies after the last box or element a container's walk can follow, to the end of the
// file: a tagger's tags and a writer's padding, which are no cut, or what a download left
// unfinished leaves, which is one. A download manager or torrent client makes the file at its
// full size and fills it piece by piece, so a download stopped early ends in zeros; a proxy
// that lost the connection puts its error page where the rest should be.
#include <cstdint>

#include "engine/audiodata/DownloadPieces.h"
#include "engine/containers/ByteSource.h"

namespace decodekit {

// The most zeros a writer leaves after its last box or element. The muxers pad with boxes and
// elements of their own (free, Void), which are walked over; bare zeros come from writers and
// copies that round a file up to a whole block: a 512-byte sector, a 2,048-byte disc sector,
// a 4 KiB file-system page. Twice that page is allowed; a download's pieces are 16 KiB, so a
// run of zeros longer than this to the end is a download left unfinished.
constexpr std::uint64_t kWriterPaddingBytes = 8 * 1024;

// The largest cluster a file system rounds a copy up to (exFAT and FAT32 on large cards).
constexpr std::uint64_t kLargestClusterBytes = 64 * 1024;

// A file of size bytes that a copy rounded up to its file system's cluster from unit_end: it
// ends at a cluster's boundary, less than a cluster after unit_end.
bool RoundedUpToACluster(std::uint64_t unit_end, std::uint64_t size);

// Zeros from zeros_from to the end of a file of size bytes, after a whole box, element, tag,
// packet or chunk that ends at unit_end (zeros_from is no later: the unit's own bytes may end
// in zeros). A copy rounded up to its file system's cluster (16 to 64 KiB, a disc image, a
// recovery to the last cluster) ends in such zeros: less than a cluster of them, ending the
// file at a cluster's boundary. A download made at its full size keeps the size the file was
// to have, and its zeros begin at a piece boundary, so none may lie from zeros_from to unit_end.
bool CopysZeros(std::uint64_t zeros_from, std::uint64_t unit_end, std::uint64_t size);

// Where the tags and zeros after from begin, in any order: from itself where nothing else
// lies there.
std::uint64_t TailStart(const ByteSource& file, std::uint64_t from);

struct Leftover {
  // The file was cut, or left unfinished, where the walk lost its place.
  bool unfinished = false;
  // Of an unfinished file, the zeros from where the walk lost its place to the end: bytes the
  // file was made to hold, never filled. 0 where other bytes lie there.
  std::uint64_t zero_bytes = 0;
};

// The bytes from at to the end of the file, where a walk found neither box nor element nor
// any after them; the last one before them held the bytes from body to at. Inside: they lie
// inside an element whose declared size covers them, where a child's header should begin,
// so zeros or text there are a cut, however few. Else they are a cut where the zeros run on
// longer than any writer leaves (kWriterPaddingBytes), unless they are a copy's (CopysZeros)
// from the last one's end, or from the end of the tags after it, to the end of the file, or where text runs back into the last
// box or element: its declared size ran on over a page that took the place of the rest.
// Tags, a writer's padding, and a short run of junk after the last whole one are no cut.
Leftover JudgeLeftover(const ByteSource& file, std::uint64_t body, std::uint64_t at, bool inside);

}  // namespace decodekit
