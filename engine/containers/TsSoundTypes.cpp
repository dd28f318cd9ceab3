#include "engine/containers/TsSoundTypes.h"

#include <cstring>

#include "engine/containers/TsPackets.h"

namespace decodekit {

namespace {

constexpr std::size_t kPacket = 188;
constexpr std::uint8_t kSync = 0x47;
constexpr std::uint8_t kProgramTable = 0x02;
constexpr std::uint8_t kPrivateData = 0x06;
constexpr std::uint8_t kMpeg1Audio = 0x03;
constexpr std::uint8_t kMpeg2Audio = 0x04;
constexpr std::uint8_t kAdtsAac = 0x0F;
constexpr std::uint8_t kLatmAac = 0x11;

// The tables' checksum: run over a section with its own, it leaves nothing.
std::uint32_t TableCrc(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= std::uint32_t(data[i]) << 24;
    for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// A program table section whole in the packet at p, its checksum right: where it begins
// and ends in the packet, or {0, 0}.
std::pair<std::size_t, std::size_t> TableIn(const std::uint8_t* p) {
  if (!(p[1] & 0x40)) return {0, 0};
  const std::size_t payload = TsPayloadOf(p);
  if (payload == 0) return {0, 0};
  const std::size_t at = payload + 1 + p[payload];
  if (at + 3 > kPacket || p[at] != kProgramTable) return {0, 0};
  const std::size_t end = at + 3 + (std::size_t(p[at + 1] & 0x0F) << 8 | p[at + 2]);
  if (end > kPacket || end < at + 16 || TableCrc(p + at, end - at) != 0) return {0, 0};
  return {at, end};
}

// Each stream the section from at to end names: the place of its type, and its pid.
template <typename Each>
void EachStream(const std::uint8_t* p, std::size_t at, std::size_t end, Each each) {
  std::size_t e = at + 12 + (std::size_t(p[at + 10] & 0x0F) << 8 | p[at + 11]);
  while (e + 5 <= end - 4) {
    each(e, TsPidOf(p + e));
    e += 5 + (std::size_t(p[e + 3] & 0x0F) << 8 | p[e + 4]);
  }
}

// The type of the sound a PES opening in the packet at p carries, where its stream id is
// MPEG audio's and a frame's sync word (MPEG audio's, ADTS's or LOAS's) follows its header; 0
// for anything else.
std::uint8_t SoundTypeIn(const std::uint8_t* p) {
  if (!(p[1] & 0x40)) return 0;
  const std::size_t payload = TsPayloadOf(p);
  if (payload == 0 || kPacket - payload < 11) return 0;
  const std::uint8_t* pes = p + payload;
  if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || pes[3] < 0xC0 || pes[3] > 0xDF) return 0;
  if ((pes[6] & 0xC0) != 0x80) return 0;
  const std::size_t frame = 9 + std::size_t(pes[8]);
  if (payload + frame + 2 > kPacket) return 0;
  const std::uint8_t b0 = pes[frame], b1 = pes[frame + 1];
  if (b0 == 0x56 && (b1 & 0xE0) == 0xE0) return kLatmAac;
  if (b0 != 0xFF || (b1 & 0xE0) != 0xE0) return 0;
  const int layer = (b1 >> 1) & 3;
  if (layer == 0) return (b1 & 0xF0) == 0xF0 ? kAdtsAac : 0;
  const int version = (b1 >> 3) & 3;
  if (version == 1) return 0;  // reserved
  return version == 3 ? kMpeg1Audio : kMpeg2Audio;
}

// Each place in data where a packet could begin and holds whole.
template <typename Each>
void EachPacket(const std::uint8_t* data, std::size_t size, Each each) {
  if (size < kPacket) return;
  const std::uint8_t* const last = data + (size - kPacket);
  for (const std::uint8_t* p = data; p <= last; ++p) {
    p = static_cast<const std::uint8_t*>(std::memchr(p, kSync, std::size_t(last - p) + 1));
    if (p == nullptr) return;
    each(p);
  }
}

bool LooksLikeTransportStream(const std::uint8_t* data, std::size_t size) {
  for (const std::size_t lead : {std::size_t(0), std::size_t(4)}) {
    const std::size_t stride = kPacket + lead;
    if (size >= 2 * stride && data[lead] == kSync && data[stride + lead] == kSync) return true;
  }
  return false;
}

}  // namespace

TsSoundTypes MisnamedSoundOf(const std::uint8_t* head, std::size_t size) {
  TsSoundTypes found;
  if (!LooksLikeTransportStream(head, size)) return found;
  std::map<int, std::uint8_t> private_streams;
  EachPacket(head, size, [&](const std::uint8_t* p) {
    if (found.table_pid >= 0) return;
    const auto [at, end] = TableIn(p);
    if (end == 0) return;
    found.table_pid = TsPidOf(p);
    EachStream(p, at, end, [&](std::size_t e, int pid) {
      if (p[e] == kPrivateData) private_streams[pid] = 0;
    });
  });
  if (private_streams.empty()) return found;
  EachPacket(head, size, [&](const std::uint8_t* p) {
    const auto stream = private_streams.find(TsPidOf(p));
    if (stream != private_streams.end() && stream->second == 0) stream->second = SoundTypeIn(p);
  });
  for (const auto& [pid, type] : private_streams) {
    if (type != 0) found.types[pid] = type;
  }
  return found;
}

std::vector<TsPatch> SoundTypedTables(const TsSoundTypes& types, const std::uint8_t* data,
                                      std::size_t size, std::uint64_t base) {
  std::vector<TsPatch> patches;
  if (types.Empty()) return patches;
  EachPacket(data, size, [&](const std::uint8_t* p) {
    if (TsPidOf(p) != types.table_pid) return;
    const auto [at, end] = TableIn(p);
    if (end == 0) return;
    std::vector<std::uint8_t> section(p + at, p + end);
    bool named = false;
    EachStream(p, at, end, [&](std::size_t e, int pid) {
      const auto type = types.types.find(pid);
      if (type == types.types.end() || p[e] != kPrivateData) return;
      section[e - at] = type->second;
      named = true;
    });
    if (!named) return;
    const std::uint32_t crc = TableCrc(section.data(), section.size() - 4);
    for (int i = 0; i < 4; ++i)
      section[section.size() - 4 + std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
    patches.push_back({base + std::uint64_t(p - data) + at, std::move(section)});
  });
  return patches;
}

}  // namespace decodekit
