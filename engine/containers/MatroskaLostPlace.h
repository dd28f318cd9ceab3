#pragma once
// Where the walk of a Matroska file loses its place: the next cluster it can go on at, or the
// run written twice it can pass over, and what the bytes there tell (cut, damaged, or what a
// tagger or a writer left after the file).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>

#include "engine/containers/MatroskaReading.h"

namespace decodekit {
namespace mkv {

// The bytes from at to the end of the file begin one of these IDs: a header the cut took.
template <std::size_t n>
bool HeaderCutOff(Reading& r, std::uint64_t at, const std::uint32_t (&ids)[n]) {
  if (at > r.size || r.size - at >= 12) return false;
  const std::size_t left = std::size_t(r.size - at);
  std::uint8_t tail[12];
  if (!r.bytes.Get(at, tail, left)) return false;
  return std::any_of(std::begin(ids), std::end(ids), [&](std::uint32_t id) {
    int length = id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
    for (int i = 0; i < length && std::size_t(i) < left; ++i) {
      if (tail[i] != std::uint8_t(id >> (8 * (length - 1 - i)))) return false;
    }
    return true;
  });
}

// The cluster whose ID begins at at has a head that can be read: its size, and its timestamp
// first among its children (after a checksum, where it has one).
bool ClusterHeadAt(Reading& r, std::uint64_t at, std::uint64_t end);

// The next cluster from from on whose head can be read; end where there is none. The bytes
// are searched a window at a time, each overlapping the one before by an ID less a byte.
std::uint64_t NextCluster(Reading& r, std::uint64_t from, std::uint64_t end);

// A segment's child, whole within end, or a cluster with a head that can be read, begins at
// at; or the segment ends there.
bool SegmentGoesOnAt(Reading& r, std::uint64_t at, std::uint64_t end);

// A cluster's child, whole within limit, begins at at, or the cluster ends there; a cluster
// of unknown size also ends where a segment's child begins.
bool ClusterGoesOnAt(Reading& r, std::uint64_t at, std::uint64_t limit, bool unknown_size);

// Where the walk lost its place at at, a run written twice before it, whose copy goes on
// where goes_on(next, end) finds the element the sizes name (end being the bound of the
// element it lies in, moved as far): the run is left out, and the walk goes on at next.
// Where inside names the body of the element that ends at at, the run is sought inside that
// body (an element larger than the copy, whose size reaches past it). 0 where there is none.
std::uint64_t PassWrittenTwice(
    Reading& r, std::uint64_t at, std::uint64_t end,
    const std::function<bool(std::uint64_t next, std::uint64_t end)>& goes_on,
    std::uint64_t inside = 0);

// Where the walk loses its place, it goes on at the next cluster whose head can be read.
// Returns where, or end where there is none: then zeros or a page where the rest of the file
// should be are a cut (FileTail.h); else a segment of unknown size, which runs to the end of
// the file, ends at bytes a tagger or a writer left after it (ID3v1, APEv2, zeros), and
// damage inside a cluster is damage.
std::uint64_t Resynchronise(Reading& r, std::uint64_t at, std::uint64_t end, bool open_segment,
                            bool in_cluster);

}  // namespace mkv
}  // namespace decodekit
