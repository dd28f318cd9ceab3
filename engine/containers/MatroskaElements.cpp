/*
 * Decodes EBML's variable-length numbers and the values behind them, high byte first. ReadElement
 * fills the Element that Unsigned and Float then read the body of; BlockHead does the like for a
 * block. Reads go through Bytes::Get, whose failure ends the decoding.
 */
#include "engine/containers/MatroskaElements.h"

#include <cstring>

namespace decodekit {
namespace mkv {

namespace {

// How many bytes an EBML number takes, by its first byte's leading zeros; more than most
// where it names none.
int NumberLength(std::uint8_t first, int most) {
  // The first set bit marks the length: 0x40 gives 2, 0x1A gives 4; with none among the first most
  // bits the result is most + 1.
  int length = 1;
  for (std::uint8_t mask = 0x80; length <= most && !(first & mask); mask >>= 1) ++length;
  return length;
}

}  // namespace

bool ReadElement(Bytes& bytes, std::uint64_t at, std::uint64_t end, Element& out) {
  std::uint8_t head[12];
  if (at >= end || !bytes.Get(at, head, 1)) return false;
  const int id_length = NumberLength(head[0], 4);
  if (id_length > 4 || end - at < std::uint64_t(id_length) + 1) return false;
  // The rest of the ID and the first byte of the size.
  if (!bytes.Get(at + 1, head + 1, std::size_t(id_length))) return false;
  // The ID keeps its marker bit, as the constants it is compared with do; the size below drops it.
  std::uint32_t id = 0;
  for (int i = 0; i < id_length; ++i) id = id << 8 | head[i];
  const std::uint64_t size_at = at + std::uint64_t(id_length);
  const std::uint8_t* size_bytes = head + id_length;
  const int size_length = NumberLength(size_bytes[0], 8);
  if (size_length > 8 || end - size_at < std::uint64_t(size_length)) return false;
  if (!bytes.Get(size_at + 1, head + id_length + 1, std::size_t(size_length - 1))) return false;
  const std::uint8_t mask = std::uint8_t(0x80 >> (size_length - 1));
  std::uint64_t size = size_bytes[0] & (mask - 1);
  // A lone FF reads as size 127 with all_ones set, so callers must look at unknown_size before
  // they use size.
  bool all_ones = size == std::uint64_t(mask - 1);
  for (int i = 1; i < size_length; ++i) {
    size = size << 8 | size_bytes[i];
    all_ones &= size_bytes[i] == 0xFF;
  }
  out.id = id;
  // Only the header was held against end: the body may run past it.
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
    // The bits are copied, not converted; a failed read has left them 0, which gives 0.0.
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
  // Signed, so a block may stand before its cluster's time: FF FE is -2.
  relative = std::int16_t(head[length] << 8 | head[length + 1]);
  // This may equal end, as the flags byte itself was not checked for.
  flags_at = at + std::uint64_t(length) + 2;
  return true;
}

}  // namespace mkv
}  // namespace decodekit
