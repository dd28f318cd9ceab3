/*
 * Finds where the walk can go on once an element cannot be followed. PassWrittenTwice looks for a
 * repeated run before the lost place and returns how far to skip; Resynchronise searches ahead for
 * a cluster and, finding none, settles whether the file is cut or damaged. ReadSegment tries them
 * in that order. Both record the outcome in the shared Reading, whose two lists of stretches must
 * stay rising and free of overlaps.
 */
#include "engine/containers/MatroskaLostPlace.h"

#include <vector>

#include "engine/containers/FileTail.h"
#include "engine/containers/WrittenTwice.h"

namespace decodekit {
namespace mkv {

namespace {

// The most places lost a stream that reads on past them passes over.
constexpr std::size_t kMostPassedOver = 1024;
// The most places lost where a run written twice is sought (each search reads back).
constexpr int kMostSoughtTwice = 256;

}  // namespace

// The ID at at is not compared here: NextCluster has matched its bytes and SegmentGoesOnAt has
// tested e.id.
bool ClusterHeadAt(Reading& r, std::uint64_t at, std::uint64_t end) {
  Element cluster;
  Element first;
  if (!ReadElement(r.bytes, at, end, cluster) || !ReadElement(r.bytes, cluster.body, end, first))
    return false;
  if (first.id == kCrc && first.size == 4 && !ReadElement(r.bytes, first.body + 4, end, first))
    return false;
  return first.id == kClusterTimestamp && first.size >= 1 && first.size <= 8 &&
         first.size <= end - first.body;
}

std::uint64_t NextCluster(Reading& r, std::uint64_t from, std::uint64_t end) {
  static const std::uint8_t kId[] = {0x1F, 0x43, 0xB6, 0x75};
  constexpr std::size_t kWindow = 64 * 1024;
  constexpr std::size_t kOverlap = sizeof kId - 1;
  for (std::uint64_t base = from; base < end;) {
    const std::vector<std::uint8_t>& window =
        r.bytes.Window(base, std::size_t(std::min<std::uint64_t>(kWindow, end - base)));
    for (auto at = window.begin();;) {
      at = std::search(at, window.end(), std::begin(kId), std::end(kId));
      if (at == window.end()) break;
      const std::uint64_t found = base + std::uint64_t(at - window.begin());
      if (ClusterHeadAt(r, found, end)) return found;
      // The four bytes may turn up by chance inside a payload, so a match without a readable head
      // moves the search on by one byte only.
      ++at;
    }
    // A window of three bytes or fewer would leave base where it is, and the loop would not end.
    if (window.size() <= kOverlap || base + window.size() >= end) return end;
    // A full window of 65536 bytes moves base on by 65533, so an ID that begins in its last three
    // bytes is whole in the next one.
    base += window.size() - kOverlap;
  }
  return end;
}

bool SegmentGoesOnAt(Reading& r, std::uint64_t at, std::uint64_t end) {
  Element e;
  if (at == end) return true;
  if (!ReadElement(r.bytes, at, end, e) || !Among(e.id, kSegmentChildren)) return false;
  if (e.id == kCluster) return ClusterHeadAt(r, at, end);
  return !e.unknown_size && e.size <= end - e.body;
}

bool ClusterGoesOnAt(Reading& r, std::uint64_t at, std::uint64_t limit, bool unknown_size) {
  Element e;
  if (at == limit) return true;
  if (ReadElement(r.bytes, at, limit, e) && Among(e.id, kClusterChildren) && !e.unknown_size &&
      e.size <= limit - e.body)
    return true;
  return unknown_size && SegmentGoesOnAt(r, at, limit);
}

std::uint64_t PassWrittenTwice(
    Reading& r, std::uint64_t at, std::uint64_t end,
    const std::function<bool(std::uint64_t next, std::uint64_t end)>& goes_on,
    std::uint64_t inside) {
  // Tags or zeros to the end are no copy.
  if (r.sought_twice >= kMostSoughtTwice || r.first_cluster == 0 || TailStart(r.file, at) == at)
    return 0;
  ++r.sought_twice;
  const auto follows = [&](std::uint64_t next) {
    // With at 1000, end 5000 and next 1300, the bound becomes 5300, or the file's size if that is
    // less.
    return goes_on(next, std::min(r.size, end + (next - at)));
  };
  RunInside run;
  if (inside > 0) {
    run = RunWrittenTwiceInside(r.file, inside, at, kMostWrittenTwiceBytes, follows);
  } else {
    run.length = RunWrittenTwice(r.file, at, kMostWrittenTwiceBytes, follows);
    run.at = at - run.length;
  }
  if (run.length == 0) return 0;
  // Stretches left out rise and lie apart, and a copy lies among the clusters: headers alike
  // begin two files joined.
  const std::uint64_t from = run.at;
  if (from <= r.first_cluster ||
      (!r.written_twice.empty() && r.written_twice.back().second > from) ||
      (!r.passed_over.empty() && r.passed_over.back().second > from))
    return 0;
  r.written_twice.emplace_back(from, from + run.length);
  // ReadSegment adds the growth of moved to its own end.
  r.moved += run.length;
  return run.length;
}

std::uint64_t Resynchronise(Reading& r, std::uint64_t at, std::uint64_t end, bool open_segment,
                            bool in_cluster) {
  // Starting a byte later keeps a cluster that begins at at from being found again, so the walk
  // moves forward.
  const std::uint64_t next = NextCluster(r, at + 1, end);
  if (next < end) {
    r.lost = true;
    // NoteBlock stamps this number on each block, which tells times before the lost place from
    // those after it.
    ++r.stretch;
    std::uint8_t there[8] = {1};
    const auto zero = [](std::uint8_t b) { return b == 0; };
    const bool zeros = r.bytes.Get(at, there, sizeof there) &&
                       std::all_of(std::begin(there), std::end(there), zero);
    // A last block ending exactly at at puts the cluster before it in doubt too, even when the
    // place was lost between clusters.
    const bool in_a_cluster = (in_cluster || r.block_end == at) && r.cluster_at > 0;
    const std::uint64_t from = in_a_cluster ? r.cluster_at : at;
    const bool after = (r.passed_over.empty() || r.passed_over.back().second <= from) &&
                       (r.written_twice.empty() || r.written_twice.back().second <= from);
    if (r.passed_over.size() < kMostPassedOver && after && !zeros) {
      r.passed_over.emplace_back(from, next);
    } else if (!zeros) {
      r.passed_over_overflowed = true;
    }
    return next;
  }
  if (end == r.size) {
    const Leftover left = JudgeLeftover(r.file, r.last_body, at, in_cluster);
    if (left.unfinished) {
      // The last block group lost its place where the rest of the file is missing.
      if (r.lost_in_last) r.lost = false;
      r.cut = true;
      r.unfinished_zeros = left.zero_bytes;
      return end;
    }
  }
  if (in_cluster) {
    r.lost = true;
  } else if (end == r.size && HeaderCutOff(r, at, kSegmentChildren)) {
    r.cut = true;
  } else if (!open_segment) {
    (end == r.size ? r.cut : r.lost) = true;
  }
  // Where lost is set and end lies before the file's, ReadSegment widens its end and reads on from
  // here.
  return end;
}

}  // namespace mkv
}  // namespace decodekit
