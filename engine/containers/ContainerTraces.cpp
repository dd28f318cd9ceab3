#include "engine/containers/ContainerTraces.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

namespace decodekit {

namespace {

const char* const kMp4Extensions[] = {"m4a", "m4b", "mp4", "m4v", "mov", "3gp"};
const char* const kAsfExtensions[] = {"wma", "wmv", "asf"};
const char* const kMatroskaExtensions[] = {"mka", "mkv", "webm"};
// The openings of formats a file may simply be, whatever its name says.
const char* const kOtherOpenings[] = {"RIFF", "RF64", "BW64", "FORM", "OggS", "fLaC", "ID3",
                                      "MPCK", "MP+",  "wvpk", "caff", "MThd", ".snd", "#!AMR"};
constexpr std::uint8_t kEbml[] = {0x1A, 0x45, 0xDF, 0xA3};
constexpr std::uint8_t kCluster[] = {0x1F, 0x43, 0xB6, 0x75};
constexpr std::uint8_t kClusterTimestamp = 0xE7;
constexpr std::uint8_t kCrc32[] = {0xBF, 0x84};  // its identifier and a size of four
constexpr std::uint8_t kAsfDataObject[] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                           0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
// A data packet's error correction flags and data, as writers set them.
constexpr std::uint8_t kAsfPacket[] = {0x82, 0x00, 0x00};
constexpr std::size_t kLongestAsfPacket = 65536;
constexpr int kPacketsSought = 64;  // first packets tried, each against the ones after it

template <std::size_t N>
bool Names(const std::string& extension, const char* const (&names)[N]) {
  return std::find(std::begin(names), std::end(names), extension) != std::end(names);
}

const std::uint8_t* Find(const std::uint8_t* from, const std::uint8_t* end,
                         const std::uint8_t* mark, std::size_t length) {
  return std::search(from, end, mark, mark + length);
}

bool Opens(const std::uint8_t* data, std::size_t size, const void* mark, std::size_t length) {
  return size >= length && std::memcmp(data, mark, length) == 0;
}

// The head opens some file of its own: a box of a printable type, an EBML header or an
// audio format's mark.
bool HeadOpensAFile(const std::uint8_t* data, std::size_t size) {
  if (size >= 8 && std::all_of(data + 4, data + 8, [](std::uint8_t c) { return std::isprint(c); }))
    return true;
  if (Opens(data, size, kEbml, sizeof kEbml)) return true;
  // MPEG audio's or ADTS's frame sync, AC-3's.
  if (size >= 2 &&
      ((data[0] == 0xFF && (data[1] & 0xE0) == 0xE0) || (data[0] == 0x0B && data[1] == 0x77)))
    return true;
  return std::any_of(std::begin(kOtherOpenings), std::end(kOtherOpenings),
                     [&](const char* mark) { return Opens(data, size, mark, std::strlen(mark)); });
}

bool HasMp4Box(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return false;
  for (const char* type : {"moov", "moof", "mdat"}) {
    const auto* mark = reinterpret_cast<const std::uint8_t*>(type);
    for (const std::uint8_t* at = Find(data + 4, data + size, mark, 4); at != data + size;
         at = Find(at + 1, data + size, mark, 4)) {
      const std::uint64_t box = std::uint64_t(at[-4]) << 24 | at[-3] << 16 | at[-2] << 8 | at[-1];
      if (box >= 8 && box <= std::uint64_t(data + size - (at - 4))) return true;
    }
  }
  return false;
}

bool HasMatroskaCluster(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* end = data + size;
  for (const std::uint8_t* at = Find(data, end, kCluster, 4); at != end;
       at = Find(at + 1, end, kCluster, 4)) {
    if (end - at < 16 || at[4] == 0) continue;
    int length = 1;  // of the cluster's size, by its first byte's leading zeros
    while (!(at[4] & (0x80 >> (length - 1)))) ++length;
    const std::uint8_t* child = at + 4 + length;
    // A writer may put a checksum of the cluster before its timestamp.
    if (end - child >= 6 + 1 && child[0] == kCrc32[0] && child[1] == kCrc32[1]) child += 6;
    if (end - child >= 1 && child[0] == kClusterTimestamp) return true;
  }
  return false;
}

bool HasAsfPackets(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* end = data + size;
  if (Find(data, end, kAsfDataObject, sizeof kAsfDataObject) != end) return true;
  const auto packet_at = [&](const std::uint8_t* at) {
    return end - at >= std::ptrdiff_t(sizeof kAsfPacket) &&
           std::memcmp(at, kAsfPacket, sizeof kAsfPacket) == 0;
  };
  // Four packets, each one size on from the one before.
  const std::uint8_t* first = Find(data, end, kAsfPacket, sizeof kAsfPacket);
  for (int tried = 0; first != end && tried < kPacketsSought; ++tried) {
    const std::uint8_t* limit =
        end - first > std::ptrdiff_t(kLongestAsfPacket) ? first + kLongestAsfPacket : end;
    for (const std::uint8_t* next = Find(first + 1, limit, kAsfPacket, sizeof kAsfPacket);
         next != limit; next = Find(next + 1, limit, kAsfPacket, sizeof kAsfPacket)) {
      const std::ptrdiff_t step = next - first;
      if (end - next > 2 * step && packet_at(next + step) && packet_at(next + 2 * step))
        return true;
    }
    first = Find(first + 1, end, kAsfPacket, sizeof kAsfPacket);
  }
  return false;
}

}  // namespace

bool CarriesContainerPastItsHead(const std::string& extension, const std::uint8_t* data,
                                 std::size_t size) {
  if (HeadOpensAFile(data, size)) return false;
  if (Names(extension, kMp4Extensions)) return HasMp4Box(data, size);
  if (Names(extension, kAsfExtensions)) return HasAsfPackets(data, size);
  if (Names(extension, kMatroskaExtensions)) return HasMatroskaCluster(data, size);
  return false;
}

}  // namespace decodekit
