#pragma once
// What the walk of a Matroska file has read so far: its tracks, its sound blocks' times, and
// where it lost its place, passed over damage or left out a run written twice.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/containers/BlockSpan.h"
#include "engine/containers/ByteSource.h"
#include "engine/containers/ContainerLength.h"
#include "engine/containers/MatroskaElements.h"

namespace decodekit {
namespace mkv {

struct Reading {
  explicit Reading(const ByteSource& source) : file(source), bytes(source), size(bytes.Size()) {}
  const ByteSource& file;
  Bytes bytes;
  std::uint64_t size;
  double scale_seconds = 1e-3;  // a timestamp tick, by the default scale of a millisecond
  double duration_ticks = -1;
  std::map<std::uint64_t, bool> sound;  // track number → whether it is a sound track
  std::map<std::uint64_t, bool> opus;   // track number → whether it holds Opus
  std::map<std::uint64_t, std::vector<BlockTime>> blocks;  // sound track → its blocks' times
  int stretch = 0;  // how often the walk lost its place and found a cluster again
  // From the cluster each place lost lies in (bytes missing or written twice read as blocks,
  // and the last of them ends in doubt) to the cluster found after it. Zeros written over
  // blocks are none: the decoder passes over them by itself.
  Stretches passed_over;
  bool passed_over_overflowed = false;
  std::uint64_t cluster_at = 0;  // the last cluster begun
  std::uint64_t block_body = 0, block_end = 0;  // where the last block's body begins and ends
  bool cut = false;
  bool lost = false;  // an element that cannot be followed
  std::uint64_t last_body = 0;      // where the body of the last element read begins
  bool lost_in_last = false;        // lost only inside it (a block group's children)
  std::uint64_t first_cluster = 0;  // where the first cluster begins; 0 before one is read
  std::uint64_t unfinished_zeros = 0;  // zeros where the rest should be (FileTail.h)
  std::uint64_t largest_block = 0;     // of the blocks and block groups read so far
  // Runs written twice (WrittenTwice.h), left out of the stream: the bytes from..to of each,
  // after which the walk went on that much later than where it lost its place, every element
  // since standing so much later than the sizes before it say; moved is how much in all.
  Stretches written_twice;
  std::uint64_t moved = 0;
  int sought_twice = 0;
};

}  // namespace mkv
}  // namespace decodekit
