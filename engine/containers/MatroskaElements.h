#pragma once
// Reading a Matroska file's EBML elements: their IDs, the head of each (its ID and size), the
// few values the walk reads, and the head of a block. For the walk of MatroskaLength only.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "engine/containers/ByteSource.h"

namespace decodekit {
namespace mkv {

inline constexpr std::uint32_t kEbml = 0x1A45DFA3;
inline constexpr std::uint32_t kDocType = 0x4282;
inline constexpr std::uint32_t kSegment = 0x18538067;
inline constexpr std::uint32_t kInfo = 0x1549A966;
inline constexpr std::uint32_t kTimestampScale = 0x2AD7B1;
inline constexpr std::uint32_t kDuration = 0x4489;
inline constexpr std::uint32_t kTracks = 0x1654AE6B;
inline constexpr std::uint32_t kTrackEntry = 0xAE;
inline constexpr std::uint32_t kTrackNumber = 0xD7;
inline constexpr std::uint32_t kTrackType = 0x83;
inline constexpr std::uint32_t kCodecId = 0x86;
inline constexpr std::uint32_t kCluster = 0x1F43B675;
inline constexpr std::uint32_t kClusterTimestamp = 0xE7;
inline constexpr std::uint32_t kSimpleBlock = 0xA3;
inline constexpr std::uint32_t kBlockGroup = 0xA0;
inline constexpr std::uint32_t kBlock = 0xA1;
// What a cluster may hold; anything else begins the element after one of unknown size, and is
// damage inside one of known size.
inline constexpr std::uint32_t kCrc = 0xBF;
inline constexpr std::uint32_t kVoid = 0xEC;
inline constexpr std::uint32_t kClusterChildren[] = {
    kClusterTimestamp, kSimpleBlock, kBlockGroup, 0xA7, 0xAB, 0x5854, 0xAF, kCrc, kVoid};
// What a block group may hold: anything else is a group whose size was damaged, which runs
// on over the blocks after it.
inline constexpr std::uint32_t kBlockGroupChildren[] = {kBlock, 0xA2, 0x9B, 0xFB, 0xFA, 0xFD, 0xA4, 0x75A2,
                                                 0x75A1, 0x8E, 0xC8, kCrc, kVoid};
// What a segment holds; anything else is damage, or bytes left after the file.
inline constexpr std::uint32_t kSegmentChildren[] = {0x114D9B74, kInfo,      kTracks,    kCluster,
                                              0x1C53BB6B, 0x1941A469, 0x1043A770, 0x1254C367,
                                              kCrc,       kVoid};

template <std::size_t n>
bool Among(std::uint32_t id, const std::uint32_t (&ids)[n]) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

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

// The element whose header begins at at, within end; false where its header does not fit.
bool ReadElement(Bytes& bytes, std::uint64_t at, std::uint64_t end, Element& out);
// An unsigned integer's or a float's value (-1 where its size is neither 4 nor 8).
std::uint64_t Unsigned(Bytes& bytes, const Element& e);
double Float(Bytes& bytes, const Element& e);

// The track number a block's body begins with (an EBML number of up to eight bytes), and the
// timestamp after it, relative to its cluster's; flags_at comes back where its flags lie.
bool BlockHead(Bytes& bytes, std::uint64_t at, std::uint64_t end, std::uint64_t& track,
               std::int16_t& relative, std::uint64_t& flags_at);

}  // namespace mkv
}  // namespace decodekit
