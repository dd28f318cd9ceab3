#include "engine/containers/MatroskaWalk.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/containers/FileTail.h"
#include "engine/containers/MatroskaLostPlace.h"
#include "engine/containers/WrittenTwice.h"

namespace decodekit {
namespace mkv {

namespace {

constexpr std::uint64_t kSoundTrack = 2;
// A block this many times larger than any before it, and at least this large, may have a
// damaged size: frames of one stream differ in size far less.
constexpr std::uint64_t kDamagedGrowth = 64;
constexpr std::uint64_t kLeastDamagedSize = 1 << 16;

template <class Visit>
void EachChild(Reading& r, std::uint64_t from, std::uint64_t end, Visit&& visit) {
  Element e;
  for (std::uint64_t at = from; at < end;) {
    if (!ReadElement(r.bytes, at, end, e)) {
      // A header cut off by the end of the bytes, or damage inside the parent.
      (end == r.size ? r.cut : r.lost) = true;
      return;
    }
    if (!e.unknown_size && e.size > end - e.body) {
      (end == r.size ? r.cut : r.lost) = true;
      if (end != r.size) return;
      e.size = end - e.body;  // what is there of it is read
    }
    if (e.unknown_size) e.size = end - e.body;
    visit(e);
    at = e.body + e.size;
  }
}

void ReadInfo(Reading& r, const Element& info) {
  EachChild(r, info.body, info.body + info.size, [&r](const Element& e) {
    if (e.id == kTimestampScale && e.size >= 1 && e.size <= 8)
      r.scale_seconds = double(Unsigned(r.bytes, e)) * 1e-9;
    if (e.id == kDuration) r.duration_ticks = Float(r.bytes, e);
  });
}

void ReadTracks(Reading& r, const Element& tracks) {
  EachChild(r, tracks.body, tracks.body + tracks.size, [&r](const Element& entry) {
    if (entry.id != kTrackEntry) return;
    std::uint64_t number = 0;
    std::uint64_t type = 0;
    bool opus = false;
    EachChild(r, entry.body, entry.body + entry.size, [&](const Element& e) {
      if (e.id == kTrackNumber) number = Unsigned(r.bytes, e);
      if (e.id == kTrackType) type = Unsigned(r.bytes, e);
      std::uint8_t codec[6];
      if (e.id == kCodecId && e.size == sizeof codec && r.bytes.Get(e.body, codec, sizeof codec))
        opus = std::equal(codec, codec + sizeof codec, "A_OPUS");
    });
    if (number > 0) r.sound[number] = type == kSoundTrack;
    if (number > 0) r.opus[number] = opus;
  });
}

void NoteBlock(Reading& r, std::uint64_t at, std::uint64_t end, double cluster_ticks) {
  std::uint64_t track = 0;
  std::int16_t relative = 0;
  std::uint64_t flags_at = 0;
  if (!BlockHead(r.bytes, at, end, track, relative, flags_at)) return;
  const auto found = r.sound.find(track);
  if (found == r.sound.end() || !found->second) return;
  r.blocks[track].push_back(
      {(cluster_ticks + relative) * r.scale_seconds, r.stretch, flags_at, end - flags_at});
}

enum class ClusterEnd { kEnded, kLost };

// Reads a cluster's blocks; at comes back where the walk goes on. A cluster of unknown size
// ends where an element it cannot hold begins.
ClusterEnd ReadCluster(Reading& r, const Element& cluster, std::uint64_t end, std::uint64_t& at) {
  double ticks = 0;
  std::uint64_t limit = cluster.unknown_size ? end : cluster.body + cluster.size;
  Element e;
  // Where the last few elements began, and the walk's state there: a copy's bytes may read as
  // a child or two before the walk loses its place, and the copy goes on after the last whole
  // one of them.
  struct Begun {
    std::uint64_t at;
    double ticks;
    std::uint64_t block_body, block_end;
  };
  std::vector<Begun> begun;
  // Bytes written twice: the walk goes on past the copy, in the same cluster, after what it
  // read of the copy is taken back. The copy lies just before where the walk lost its place,
  // whose bytes then repeat some before them, or inside a block larger than it, whose size
  // names an end the copy moved: the bytes there repeat none, those inside the block do.
  const auto past_copy = [&]() {
    if (TailStart(r.file, at) == at) return false;
    const bool repeats = RunWrittenTwice(r.file, at, kMostWrittenTwiceBytes,
                                         [](std::uint64_t) { return true; }) != 0;
    std::vector<Begun> tried{{at, ticks, r.block_body, r.block_end}};
    tried.insert(tried.end(), begun.rbegin(), begun.rend());
    const auto goes_on = [&](std::uint64_t next, std::uint64_t bound) {
      return ClusterGoesOnAt(r, next, bound, cluster.unknown_size);
    };
    for (const Begun& from : tried) {
      std::uint64_t run = repeats ? PassWrittenTwice(r, from.at, limit, goes_on) : 0;
      const bool after_block = from.block_end == from.at && from.block_body > 0;
      if (run == 0 && after_block)
        run = PassWrittenTwice(r, from.at, limit, goes_on, from.block_body);
      if (run == 0) continue;
      for (auto& [track, blocks] : r.blocks) {
        while (!blocks.empty() && blocks.back().at > from.at) blocks.pop_back();
      }
      ticks = from.ticks;
      r.block_body = from.block_body;
      r.block_end = from.block_end;
      at = from.at + run;
      limit = std::min(r.size, limit + run);
      begun.clear();
      return true;
    }
    return false;
  };
  at = cluster.body;
  while (at < limit) {
    const bool read = ReadElement(r.bytes, at, limit, e);
    if (limit == r.size &&
        (read ? Among(e.id, kClusterChildren) : HeaderCutOff(r, at, kClusterChildren))) {
      if (!read || e.unknown_size || e.size > limit - e.body) {
        // Far larger than any block before it, with a cluster after it: its size was
        // damaged, and the walk goes on at that cluster. A block cut short has no cluster
        // after it; only one of such a size has the rest of the file searched for one.
        const bool implausible = read && !e.unknown_size &&
                                 e.size > std::max(kLeastDamagedSize, kDamagedGrowth * r.largest_block);
        if (implausible && NextCluster(r, e.body, r.size) < r.size) return ClusterEnd::kLost;
        r.cut = true;  // a block cut short is not counted
        at = limit;
        return ClusterEnd::kEnded;
      }
    }
    if (!read || !Among(e.id, kClusterChildren) || e.unknown_size || e.size > limit - e.body) {
      const bool ends_here = cluster.unknown_size && read && Among(e.id, kSegmentChildren);
      if (!ends_here && past_copy()) continue;
      return cluster.unknown_size ? ClusterEnd::kEnded : ClusterEnd::kLost;
    }
    constexpr std::size_t kMostBegun = 4;
    if (begun.size() == kMostBegun) begun.erase(begun.begin());
    begun.push_back({at, ticks, r.block_body, r.block_end});
    const std::uint64_t body_end = e.body + e.size;
    r.last_body = e.body;
    const bool lost_before = r.lost;
    if (e.id == kClusterTimestamp) ticks = double(Unsigned(r.bytes, e));
    if (e.id == kSimpleBlock || e.id == kBlockGroup) {
      r.block_body = e.body;
      r.block_end = body_end;
      r.largest_block = std::max(r.largest_block, e.size);
    }
    if (e.id == kSimpleBlock) NoteBlock(r, e.body, body_end, ticks);
    if (e.id == kBlockGroup) {
      bool foreign = false;
      EachChild(r, e.body, body_end, [&](const Element& b) {
        if (b.id == kBlock && !foreign) NoteBlock(r, b.body, b.body + b.size, ticks);
        foreign = foreign || !Among(b.id, kBlockGroupChildren);
      });
      if (foreign) {
        const std::uint64_t group_at = at;
        at = body_end;
        if (past_copy()) continue;
        at = group_at;
        return ClusterEnd::kLost;
      }
    }
    r.lost_in_last = r.lost && !lost_before;
    at = body_end;
  }
  return ClusterEnd::kEnded;
}

}  // namespace

void ReadSegment(Reading& r, const Element& segment, bool open_segment) {
  std::uint64_t end = segment.body + segment.size;
  std::uint64_t moved = 0;
  Element e;
  for (std::uint64_t at = segment.body;;) {
    // The segment ends as much later as a run written twice moved its elements.
    end = std::min(r.size, end + (r.moved - moved));
    moved = r.moved;
    if (r.lost && end < r.size) {
      // Bytes written twice or missing move the segment's end: its clusters run on.
      end = r.size;
      open_segment = true;
    }
    if (at >= end) return;
    // Only a cluster is written without its size.
    if (!ReadElement(r.bytes, at, end, e) || !Among(e.id, kSegmentChildren) ||
        (e.unknown_size && e.id != kCluster)) {
      const auto goes_on = [&r](std::uint64_t next, std::uint64_t bound) {
        return SegmentGoesOnAt(r, next, bound);
      };
      std::uint64_t run = PassWrittenTwice(r, at, end, goes_on);
      // A cluster's last block, larger than the copy, may hold it whole: the block's size and
      // its cluster's name the same end.
      if (run == 0 && r.block_end == at && r.block_body > 0)
        run = PassWrittenTwice(r, at, end, goes_on, r.block_body);
      at = run > 0 ? at + run : Resynchronise(r, at, end, open_segment, false);
      continue;
    }
    if (!e.unknown_size && e.size > end - e.body) {
      if (end != r.size) {
        at = Resynchronise(r, at, end, open_segment, false);
        continue;
      }
      r.cut = true;
      e.size = end - e.body;  // what is there of it is read
    }
    if (e.id == kCluster) {
      const std::uint64_t head = at;
      if (r.first_cluster == 0) r.first_cluster = head;
      r.cluster_at = head;
      if (ReadCluster(r, e, end, at) == ClusterEnd::kLost)
        at = Resynchronise(r, std::max(head, at), end, open_segment, true);
      continue;
    }
    if (e.id == kInfo) ReadInfo(r, e);
    if (e.id == kTracks) ReadTracks(r, e);
    r.last_body = e.body;
    r.lost_in_last = false;
    at = e.body + e.size;
  }
}

bool IsMatroska(Reading& r, std::uint64_t within) {
  const std::uint64_t end = std::min(r.size, within);
  Element header;
  if (!ReadElement(r.bytes, 0, end, header) || header.id != kEbml || header.unknown_size ||
      header.size > end - header.body)
    return false;
  bool named = false;
  EachChild(r, header.body, header.body + header.size, [&](const Element& e) {
    if (e.id != kDocType) return;
    // A string may be padded with zero bytes; what is read of it is enough to tell a longer
    // name from either.
    constexpr std::size_t kLongestName = 9;
    char text[kLongestName];
    const std::size_t count = std::size_t(std::min<std::uint64_t>(e.size, kLongestName));
    if (!r.bytes.Get(e.body, reinterpret_cast<std::uint8_t*>(text), count)) return;
    std::string type(text, count);
    const auto zero = std::find(type.begin(), type.end(), '\0');
    if (zero == type.end() && e.size > count) {
      named = false;
      return;
    }
    type.erase(zero, type.end());
    named = type == "matroska" || type == "webm";
  });
  return named;
}

}  // namespace mkv
}  // namespace decodekit
