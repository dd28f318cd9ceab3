#include "engine/containers/MatroskaLength.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/containers/BlockSpan.h"
#include "engine/containers/OpusBlock.h"
#include "engine/containers/FileTail.h"
#include "engine/containers/WrittenTwice.h"

namespace decodekit {

namespace {

// The most places lost a stream that reads on past them passes over.
constexpr std::size_t kMostPassedOver = 1024;
// The most places lost where a run written twice is sought (each search reads back).
constexpr int kMostSoughtTwice = 256;
constexpr std::uint32_t kEbml = 0x1A45DFA3;
constexpr std::uint32_t kDocType = 0x4282;
constexpr std::uint32_t kSegment = 0x18538067;
constexpr std::uint32_t kInfo = 0x1549A966;
constexpr std::uint32_t kTimestampScale = 0x2AD7B1;
constexpr std::uint32_t kDuration = 0x4489;
constexpr std::uint32_t kTracks = 0x1654AE6B;
constexpr std::uint32_t kTrackEntry = 0xAE;
constexpr std::uint32_t kTrackNumber = 0xD7;
constexpr std::uint32_t kTrackType = 0x83;
constexpr std::uint32_t kCodecId = 0x86;
constexpr std::uint32_t kCluster = 0x1F43B675;
constexpr std::uint32_t kClusterTimestamp = 0xE7;
constexpr std::uint32_t kSimpleBlock = 0xA3;
constexpr std::uint32_t kBlockGroup = 0xA0;
constexpr std::uint32_t kBlock = 0xA1;
constexpr std::uint64_t kSoundTrack = 2;
// A block this many times larger than any before it, and at least this large, may have a
// damaged size: frames of one stream differ in size far less.
constexpr std::uint64_t kDamagedGrowth = 64;
constexpr std::uint64_t kLeastDamagedSize = 1 << 16;
// The longest a last frame lasts that a decoder may trim (AAC's 1024 samples at 8000 Hz).
constexpr double kLastFrameSeconds = 0.15;
// How much earlier than its pictures a video's sound may end.
constexpr double kVideoSoundSeconds = 1.0;
// What a cluster may hold; anything else begins the element after one of unknown size, and is
// damage inside one of known size.
constexpr std::uint32_t kCrc = 0xBF;
constexpr std::uint32_t kVoid = 0xEC;
constexpr std::uint32_t kClusterChildren[] = {
    kClusterTimestamp, kSimpleBlock, kBlockGroup, 0xA7, 0xAB, 0x5854, 0xAF, kCrc, kVoid};
// What a block group may hold: anything else is a group whose size was damaged, which runs
// on over the blocks after it.
constexpr std::uint32_t kBlockGroupChildren[] = {kBlock, 0xA2, 0x9B, 0xFB, 0xFA, 0xFD, 0xA4, 0x75A2,
                                                 0x75A1, 0x8E, 0xC8, kCrc, kVoid};
// What a segment holds; anything else is damage, or bytes left after the file.
constexpr std::uint32_t kSegmentChildren[] = {0x114D9B74, kInfo,      kTracks,    kCluster,
                                              0x1C53BB6B, 0x1941A469, 0x1043A770, 0x1254C367,
                                              kCrc,       kVoid};

struct Element {
  std::uint32_t id = 0;
  std::uint64_t body = 0;  // where its body begins
  std::uint64_t size = 0;
  bool unknown_size = false;
};

// The file's bytes, read where the walk needs them: element heads and the few values it
// reads, never a block's payload. Only the search for a cluster reads the bytes it passes, a
// window at a time, and what it holds serves the reads inside it.
class Bytes {
 public:
  explicit Bytes(const ByteSource& file) : file_(file), size_(file.Size()) {}
  std::uint64_t Size() const { return size_; }
  // The count bytes at at; false where fewer are there.
  bool Get(std::uint64_t at, std::uint8_t* out, std::size_t count) {
    if (at > size_ || count > size_ - at) return false;
    if (at >= window_at_ && at - window_at_ <= window_.size() &&
        count <= window_.size() - (at - window_at_)) {
      std::copy_n(window_.data() + (at - window_at_), count, out);
      return true;
    }
    return file_.Read(at, out, count) == count;
  }
  // The bytes from at on, up to count, held for the search and the reads inside them.
  const std::vector<std::uint8_t>& Window(std::uint64_t at, std::size_t count) {
    window_at_ = at;
    window_.resize(std::size_t(std::min<std::uint64_t>(count, at > size_ ? 0 : size_ - at)));
    window_.resize(file_.Read(at, window_.data(), window_.size()));
    return window_;
  }

 private:
  const ByteSource& file_;
  std::uint64_t size_;
  std::uint64_t window_at_ = 0;
  std::vector<std::uint8_t> window_;
};

// How many bytes an EBML number takes, by its first byte's leading zeros; more than most
// where it names none.
int NumberLength(std::uint8_t first, int most) {
  int length = 1;
  for (std::uint8_t mask = 0x80; length <= most && !(first & mask); mask >>= 1) ++length;
  return length;
}

// The element whose header begins at at, within end; false where its header does not fit.
bool ReadElement(Bytes& bytes, std::uint64_t at, std::uint64_t end, Element& out) {
  std::uint8_t head[12];
  if (at >= end || !bytes.Get(at, head, 1)) return false;
  const int id_length = NumberLength(head[0], 4);
  if (id_length > 4 || end - at < std::uint64_t(id_length) + 1) return false;
  // The rest of the ID and the first byte of the size.
  if (!bytes.Get(at + 1, head + 1, std::size_t(id_length))) return false;
  std::uint32_t id = 0;
  for (int i = 0; i < id_length; ++i) id = id << 8 | head[i];
  const std::uint64_t size_at = at + std::uint64_t(id_length);
  const std::uint8_t* size_bytes = head + id_length;
  const int size_length = NumberLength(size_bytes[0], 8);
  if (size_length > 8 || end - size_at < std::uint64_t(size_length)) return false;
  if (!bytes.Get(size_at + 1, head + id_length + 1, std::size_t(size_length - 1))) return false;
  const std::uint8_t mask = std::uint8_t(0x80 >> (size_length - 1));
  std::uint64_t size = size_bytes[0] & (mask - 1);
  bool all_ones = size == std::uint64_t(mask - 1);
  for (int i = 1; i < size_length; ++i) {
    size = size << 8 | size_bytes[i];
    all_ones &= size_bytes[i] == 0xFF;
  }
  out.id = id;
  out.body = size_at + std::uint64_t(size_length);
  out.size = size;
  out.unknown_size = all_ones;
  return true;
}

std::uint64_t Unsigned(Bytes& bytes, const Element& e) {
  std::uint8_t value_bytes[8];
  const std::size_t count = std::size_t(std::min<std::uint64_t>(e.size, 8));
  if (!bytes.Get(e.body, value_bytes, count)) return 0;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value = value << 8 | value_bytes[i];
  return value;
}

double Float(Bytes& bytes, const Element& e) {
  std::uint64_t bits = Unsigned(bytes, e);
  if (e.size == 4) {
    const std::uint32_t narrow = std::uint32_t(bits);
    float value;
    std::memcpy(&value, &narrow, 4);
    return value;
  }
  if (e.size != 8) return -1;
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

// The track number a block's body begins with (an EBML number of up to eight bytes), and the
// timestamp after it, relative to its cluster's; flags_at comes back where its flags lie.
bool BlockHead(Bytes& bytes, std::uint64_t at, std::uint64_t end, std::uint64_t& track,
               std::int16_t& relative, std::uint64_t& flags_at) {
  std::uint8_t head[10];
  if (at >= end || !bytes.Get(at, head, 1)) return false;
  const int length = NumberLength(head[0], 8);
  if (length > 8 || end - at < std::uint64_t(length) + 2) return false;
  if (!bytes.Get(at + 1, head + 1, std::size_t(length) + 1)) return false;
  const std::uint8_t mask = std::uint8_t(0x80 >> (length - 1));
  track = head[0] & (mask - 1);
  for (int i = 1; i < length; ++i) track = track << 8 | head[i];
  relative = std::int16_t(head[length] << 8 | head[length + 1]);
  flags_at = at + std::uint64_t(length) + 2;
  return true;
}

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
  std::uint64_t cluster_at = 0, block_end = 0;  // the last cluster begun, the last block's end
  bool cut = false;
  bool lost = false;  // an element that cannot be followed
  std::uint64_t last_body = 0;      // where the body of the last element read begins
  bool lost_in_last = false;        // lost only inside it (a block group's children)
  std::uint64_t first_cluster = 0;  // where the first cluster begins; 0 before one is read
  std::uint64_t unfinished_zeros = 0;  // zeros where the rest should be (FileTail.h)
  std::uint64_t largest_block = 0;     // of the blocks and block groups read so far
  // Runs written twice (WrittenTwice.h), left out of the stream: the bytes from..to of each,
  // after which the walk went on at to + (to - from), every element since standing that
  // much later than the sizes before it say; moved is how much in all.
  Stretches written_twice;
  std::uint64_t moved = 0;
  int sought_twice = 0;
};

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

template <std::size_t n>
bool Among(std::uint32_t id, const std::uint32_t (&ids)[n]) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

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

// The next cluster from from on whose head can be read; end where there is none. The bytes
// are searched a window at a time, each overlapping the one before by an ID less a byte.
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
      ++at;
    }
    if (window.size() <= kOverlap || base + window.size() >= end) return end;
    base += window.size() - kOverlap;
  }
  return end;
}

// A segment's child, whole within end, or a cluster with a head that can be read, begins at
// at; or the segment ends there.
bool SegmentGoesOnAt(Reading& r, std::uint64_t at, std::uint64_t end) {
  Element e;
  if (at == end) return true;
  if (!ReadElement(r.bytes, at, end, e) || !Among(e.id, kSegmentChildren)) return false;
  if (e.id == kCluster) return ClusterHeadAt(r, at, end);
  return !e.unknown_size && e.size <= end - e.body;
}

// A cluster's child, whole within limit, begins at at, or the cluster ends there; a cluster
// of unknown size also ends where a segment's child begins.
bool ClusterGoesOnAt(Reading& r, std::uint64_t at, std::uint64_t limit, bool unknown_size) {
  Element e;
  if (at == limit) return true;
  if (ReadElement(r.bytes, at, limit, e) && Among(e.id, kClusterChildren) && !e.unknown_size &&
      e.size <= limit - e.body)
    return true;
  return unknown_size && SegmentGoesOnAt(r, at, limit);
}

// Where the walk lost its place at at, a run written twice before it, whose copy goes on
// where goes_on(next, end) finds the element the sizes name (end being the bound of the
// element it lies in, moved as far): the run is left out, and the walk goes on at next.
// 0 where there is none.
std::uint64_t PassWrittenTwice(
    Reading& r, std::uint64_t at, std::uint64_t end,
    const std::function<bool(std::uint64_t next, std::uint64_t end)>& goes_on) {
  // Tags or zeros to the end are no copy.
  if (r.sought_twice >= kMostSoughtTwice || r.first_cluster == 0 || TailStart(r.file, at) == at)
    return 0;
  ++r.sought_twice;
  const std::uint64_t run =
      RunWrittenTwice(r.file, at, kMostWrittenTwiceBytes, [&](std::uint64_t next) {
        return goes_on(next, std::min(r.size, end + (next - at)));
      });
  if (run == 0) return 0;
  // Stretches left out rise and lie apart, and a copy lies among the clusters: headers alike
  // begin two files joined.
  const std::uint64_t from = at - run;
  if (from <= r.first_cluster ||
      (!r.written_twice.empty() && r.written_twice.back().second > from) ||
      (!r.passed_over.empty() && r.passed_over.back().second > from))
    return 0;
  r.written_twice.emplace_back(from, at);
  r.moved += run;
  return run;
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
    std::uint64_t block_end;
  };
  std::vector<Begun> begun;
  // Bytes written twice: the walk goes on past the copy, in the same cluster, after what it
  // read of the copy is taken back.
  const auto past_copy = [&]() {
    // Only where the bytes the walk lost its place at repeat some before it.
    if (TailStart(r.file, at) == at ||
        RunWrittenTwice(r.file, at, kMostWrittenTwiceBytes, [](std::uint64_t) { return true; }) == 0)
      return false;
    std::vector<Begun> tried{{at, ticks, r.block_end}};
    tried.insert(tried.end(), begun.rbegin(), begun.rend());
    for (const Begun& from : tried) {
      const std::uint64_t run =
          PassWrittenTwice(r, from.at, limit, [&](std::uint64_t next, std::uint64_t bound) {
            return ClusterGoesOnAt(r, next, bound, cluster.unknown_size);
          });
      if (run == 0) continue;
      for (auto& [track, blocks] : r.blocks) {
        while (!blocks.empty() && blocks.back().at > from.at) blocks.pop_back();
      }
      ticks = from.ticks;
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
    begun.push_back({at, ticks, r.block_end});
    const std::uint64_t body_end = e.body + e.size;
    r.last_body = e.body;
    const bool lost_before = r.lost;
    if (e.id == kClusterTimestamp) ticks = double(Unsigned(r.bytes, e));
    if (e.id == kSimpleBlock || e.id == kBlockGroup) {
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

// Where the walk loses its place, it goes on at the next cluster whose head can be read.
// Returns where, or end where there is none: then zeros or a page where the rest of the file
// should be are a cut (FileTail.h); else a segment of unknown size, which runs to the end of
// the file, ends at bytes a tagger or a writer left after it (ID3v1, APEv2, zeros), and
// damage inside a cluster is damage.
std::uint64_t Resynchronise(Reading& r, std::uint64_t at, std::uint64_t end, bool open_segment,
                            bool in_cluster) {
  const std::uint64_t next = NextCluster(r, at + 1, end);
  if (next < end) {
    r.lost = true;
    ++r.stretch;
    std::uint8_t there[8] = {1};
    const auto zero = [](std::uint8_t b) { return b == 0; };
    const bool zeros = r.bytes.Get(at, there, sizeof there) &&
                       std::all_of(std::begin(there), std::end(there), zero);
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
  return end;
}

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
      const std::uint64_t run =
          PassWrittenTwice(r, at, end, [&r](std::uint64_t next, std::uint64_t bound) {
            return SegmentGoesOnAt(r, next, bound);
          });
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

// The EBML header, within the first within bytes, names Matroska or WebM.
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

// The blocks of the track of most blocks that a run written twice, the bytes from..to, holds:
// what the file held there before the copy, as long as the copy.
std::vector<BlockTime> BlocksIn(const Reading& r, std::uint64_t from, std::uint64_t to) {
  const std::vector<BlockTime>* most = nullptr;
  for (const auto& [track, blocks] : r.blocks) {
    if (!most || blocks.size() > most->size()) most = &blocks;
  }
  std::vector<BlockTime> found;
  if (!most) return found;
  for (const BlockTime& block : *most) {
    if (block.at >= from && block.at < to) found.push_back(block);
  }
  return found;
}

}  // namespace

bool IsMatroskaFile(const std::uint8_t* data, std::size_t size) {
  const MemorySource bytes(data, size);
  Reading r(bytes);
  return IsMatroska(r, size);
}

bool IsMatroskaFile(const ByteSource& file, std::uint64_t within) {
  Reading r(file);
  return IsMatroska(r, within);
}

ContainerLength MatroskaLength(const ByteSource& file) {
  ContainerLength length;
  Reading r(file);
  if (!IsMatroska(r, r.size)) return length;
  const std::uint64_t size = r.size;
  Element header;
  ReadElement(r.bytes, 0, size, header);
  std::uint64_t at = header.body + header.size;
  Element segment;
  // Void and other elements may stand before the segment.
  while (ReadElement(r.bytes, at, size, segment) && segment.id != kSegment) {
    if (segment.unknown_size || segment.size > size - segment.body) return length;
    at = segment.body + segment.size;
  }
  if (segment.id != kSegment) {
    length.cut = true;  // nothing of the segment is there
    return length;
  }
  if (!segment.unknown_size && segment.size > size - segment.body) {
    r.cut = true;
    segment.size = size - segment.body;
  }
  if (segment.unknown_size) segment.size = size - segment.body;
  ReadSegment(r, segment, segment.unknown_size);
  const bool has_sound = std::any_of(r.sound.begin(), r.sound.end(), [](const auto& track) { return track.second; });
  const bool sound_only = has_sound && std::all_of(r.sound.begin(), r.sound.end(), [](const auto& track) { return track.second; });
  double first = 1e300;
  for (const auto& [track, blocks] : r.blocks) {
    for (const BlockTime& block : blocks) first = std::min(first, block.seconds);
  }
  if (r.blocks.empty()) first = 0;
  const double whole = r.duration_ticks > 0 ? std::max(0.0, r.duration_ticks * r.scale_seconds - first) : -1;
  // What the blocks cover, in the track that holds least (the decoder reads one).
  double held = 1e300;
  // An Opus block names its own length, its packets' frames, where a gap may follow it.
  const BlockLength opus_length = [&r](const BlockTime& block) {
    return OpusBlockSeconds(
        [&r, &block](std::uint64_t from, std::uint8_t* out, std::size_t count) {
          return r.bytes.Get(block.at + from, out, count);
        },
        block.size);
  };
  for (const auto& [track, blocks] : r.blocks)
    held = std::min(held, HeldSeconds(blocks, r.opus[track] ? opus_length : BlockLength()));
  // A damaged timestamp may place a block past the end the Info gives.
  if (whole >= 0) held = std::min(held, whole);
  // Runs written twice are left out of the stream the platform decoder reads, which then
  // holds every block once: damage all the same, told with the seconds each run held (by the
  // times of its blocks, or else its bytes at the file's rate), from where the first begins.
  Stretches left_out = r.passed_over;
  left_out.insert(left_out.end(), r.written_twice.begin(), r.written_twice.end());
  std::sort(left_out.begin(), left_out.end());
  if (!r.written_twice.empty()) {
    length.shifted = true;
    const double rate =
        std::max(0.0, held) / double(std::max<std::uint64_t>(1, size - r.first_cluster));
    for (const auto& [from, to] : r.written_twice) {
      // Each block lasting one step of those between them; a pause among them holds none.
      const std::vector<BlockTime> run = BlocksIn(r, from, to);
      const double count = double(run.size());
      length.twice_passed_seconds += run.size() > 1 ? HeldSeconds(run) * count / (count - 1)
                                                    : double(to - from) * rate;
    }
    const std::vector<BlockTime> first_run =
        BlocksIn(r, r.written_twice.front().first, r.written_twice.front().second);
    if (!first_run.empty())
      length.missing_from_seconds = std::max(0.0, first_run.front().seconds - first);
    if (!r.passed_over_overflowed) length.resumed = WithStretchesLeftOut(size, left_out);
  }
  if (r.lost) {
    // Damage the walk cannot follow: the file holds what its blocks cover from the first
    // cluster found to the last, and at the least what its Info says, less the most a last
    // frame lasts, which decoders may trim, or, beside pictures, less what a video's sound
    // may end before them.
    const double slack = sound_only ? kLastFrameSeconds : kVideoSoundSeconds;
    if (!left_out.empty() && !r.passed_over_overflowed)
      length.resumed = WithStretchesLeftOut(size, left_out);
    if (!r.blocks.empty()) length.held_seconds = std::max(0.0, held);
    // Blocks found past a place lost whose times go back were written twice (a resumed
    // download), and are read twice.
    for (const auto& [track, blocks] : r.blocks) {
      double repeated = 0;
      double from = -1;
      for (std::size_t i = 1; i < blocks.size(); ++i) {
        const double back = blocks[i - 1].seconds - blocks[i].seconds;
        if (blocks[i].stretch == blocks[i - 1].stretch || back <= 0) continue;
        repeated += back;
        if (from < 0) from = blocks[i - 1].seconds - first;
      }
      if (repeated <= length.repeated_seconds) continue;
      length.repeated_seconds = repeated;
      length.missing_from_seconds = from;
    }
    if (has_sound && whole > slack)
      length.held_seconds = std::max(length.held_seconds, whole - slack);
    return length;
  }
  length.cut = r.cut;
  if (r.blocks.empty()) {
    // Cut before its first sound block: the whole is all that is known.
    if (r.cut && has_sound) length.whole_seconds = whole;
    return length;
  }
  length.held_seconds = std::max(0.0, held);
  if (r.cut) length.whole_seconds = whole;
  // No Duration, zeros where the rest should be: the file was made at its full size, and at
  // the rate of the clusters before them those bytes give the whole.
  const std::uint64_t zeros_at = size - r.unfinished_zeros;
  if (r.cut && whole < 0 && r.unfinished_zeros > 0 && length.held_seconds > 0 &&
      zeros_at > r.first_cluster && r.first_cluster > 0) {
    length.whole_seconds = length.held_seconds * double(size - r.first_cluster) /
                           double(zeros_at - r.first_cluster);
    length.estimated = true;
  }
  return length;
}

}  // namespace decodekit
