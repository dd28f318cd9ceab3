#include "engine/containers/Mp4TopLevel.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/containers/FileTail.h"
#include "engine/containers/Mp4Boxes.h"

namespace decodekit {
namespace mp4 {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kSignature = 16;  // a box header and the first child's

bool Printable(const std::uint8_t* type) {
  return std::all_of(type, type + 4, [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

// A box that opens as a movie, fragment or media data box does, within the file of size bytes.
bool Signature(const std::uint8_t* p, std::uint64_t at, std::uint64_t size) {
  const std::uint64_t length = BigEndian(p, 4);
  if (Is(p + 4, "moof")) return length >= 24 && Is(p + 12, "mfhd");
  if (Is(p + 4, "moov")) return length >= 16 && Is(p + 12, "mvhd");
  if (!Is(p + 4, "mdat")) return false;
  if (length == 0) return true;
  const std::uint64_t whole = length == 1 ? BigEndian(p + 8, 8) : length;
  return whole >= (length == 1 ? 16u : 8u) && whole <= size - at;
}

// The first box after from, and before end, that opens with a signature; end where none does.
std::uint64_t FindNextBox(const ByteSource& file, std::uint64_t from, std::uint64_t end) {
  std::vector<std::uint8_t> chunk(kChunk + kSignature);
  for (std::uint64_t at = from; at + kSignature <= end; at += kChunk) {
    const std::size_t n =
        file.Read(at, chunk.data(), std::size_t(std::min<std::uint64_t>(chunk.size(), end - at)));
    for (std::size_t i = 0; i + kSignature <= n && i < kChunk; ++i)
      if (Signature(chunk.data() + i, at + i, file.Size())) return at + i;
  }
  return end;
}

}  // namespace

bool KnownTopType(const std::uint8_t* type) {
  for (const char* name : {"ftyp", "styp", "moov", "moof", "mdat", "free", "skip", "wide", "sidx",
                           "ssix", "mfra", "meta", "udta", "uuid", "emsg", "prft", "pdin", "junk"})
    if (Is(type, name)) return true;
  return false;
}

TopLevel WalkTopLevel(const ByteSource& file, const std::function<bool(const TopBox&)>& visit) {
  TopLevel walk;
  const std::uint64_t size = file.Size();
  std::uint64_t tail = size + 1;  // found when first needed
  std::uint64_t at = 0;
  std::uint64_t last_body = 0;  // where the body of the last box visited begins
  std::int64_t fragment_at = -1;
  while (size - at >= 8) {
    std::uint8_t head[16] = {};
    const std::size_t read = file.Read(at, head, sizeof head);
    TopBox box;
    std::memcpy(box.type, head + 4, 4);
    box.at = at;
    box.size = BigEndian(head, 4);
    bool lost = !Printable(box.type);
    if (box.size == 1) {
      box.header = 16;
      box.size = read == 16 ? BigEndian(head + 8, 8) : size - at + 1;  // a large size cut off
    } else if (box.size == 0) {
      // Only the media data is left open by writers: any other box of no size is damage.
      lost |= !Is(box.type, "mdat");
      box.size = size - at;
    }
    lost |= box.size < box.header;
    box.past_end = !lost && box.size > size - at;
    if (box.past_end && !KnownTopType(box.type)) lost = true;
    if (lost) {
      // Tags, zeros or junk after the last box, or damage with boxes after it.
      if (tail > size) tail = TailStart(file, at);
      const std::uint64_t next = at >= tail ? tail : FindNextBox(file, at + 1, tail);
      if (next >= tail) {
        // Zeros or a page where the rest of the file should be: a download left unfinished.
        const Leftover left = JudgeLeftover(file, last_body, at, false);
        walk.cut |= left.unfinished;
        walk.unfinished_zeros = left.zero_bytes;
        return walk;
      }
      walk.resynchronised = true;
      if (walk.lost.size() < kMostLostPlaces) {
        walk.lost.push_back({at, next, Printable(box.type) && KnownTopType(box.type), fragment_at});
      } else {
        walk.places_overflowed = true;
      }
      fragment_at = -1;
      at = next;
      continue;
    }
    if (Is(box.type, "moof")) fragment_at = std::int64_t(at);
    if (!visit(box)) return walk;
    last_body = box.at + box.header;
    if (box.past_end) {
      walk.cut = true;
      return walk;
    }
    at += box.size;
  }
  return walk;
}

}  // namespace mp4
}  // namespace decodekit
