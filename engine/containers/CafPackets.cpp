#include "engine/containers/CafPackets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/containers/FileTail.h"

namespace decodekit {

namespace {

constexpr std::uint64_t kFileHeader = 8;
constexpr std::uint64_t kChunkHeader = 12;
constexpr std::uint64_t kDescription = 32;
constexpr std::uint64_t kTableHeader = 24;
constexpr std::uint64_t kSizeUnknown = ~std::uint64_t(0);  // a data chunk written to a pipe
constexpr int kMostChunks = 4096;
constexpr std::uint64_t kMostCookieBytes = 1 << 16;
constexpr std::uint64_t kMostTableBytes = 64 << 20;
// The last bytes of a file searched for its packet table: three hours of packets at 96 kHz.
constexpr std::uint64_t kTailWindow = 1 << 20;
constexpr std::uint64_t kMostPacketBytes = 1 << 24;
// The most bytes missing in the middle that are read past: the zeros that stand for the packets
// they touched are held in memory by the decoder's helper.
constexpr std::uint64_t kMostMissingBytes = 16 << 20;
// Past three hours at any rate in packets of 4096 frames, as ALAC writers make them; the M4A
// made of them (CafAsMp4.h) takes four bytes a packet for its sizes.
constexpr std::uint64_t kMostPackets = 1 << 23;
constexpr std::uint32_t kMostFramesPerPacket = 1 << 20;
constexpr double kMostSampleRate = 1536000;
constexpr std::uint32_t kMostChannels = 64;
constexpr std::size_t kAlacConfigBytes = 24;

std::uint64_t Big(const std::uint8_t* p, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
  return value;
}

bool Named(const std::vector<std::uint8_t>& bytes, std::size_t at, const char* name) {
  return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, name, 4) == 0;
}

// The frames an ALAC packet holds by its first element's header: a partial one names its
// count, any other holds frames_per_packet.
std::uint64_t AlacPacketFrames(const std::vector<std::uint8_t>& head, std::uint32_t frames_per_packet) {
  std::size_t bit = 0;
  const auto read = [&](int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i, ++bit)
      value = value << 1 | ((head[bit / 8] >> (7 - bit % 8)) & 1);
    return value;
  };
  if (head.size() < 3) return frames_per_packet;
  const std::uint64_t element = read(3);
  const bool channels_element = element == 0 || element == 1 || element == 3;
  if (!channels_element) return frames_per_packet;
  read(4 + 12);  // the element's instance and bits unused
  const bool partial = read(1) != 0;
  if (!partial || head.size() < 7) return frames_per_packet;
  read(3);  // the shift and escape
  const std::uint64_t frames = read(32);
  return frames >= 1 && frames <= frames_per_packet ? frames : frames_per_packet;
}

// The bytes at an ALAC packet's start open its first element, of the file's first channels
// (a pair for two channels, one channel for any other count), its instance 0 and its 12
// unused bits 0: 19 bits that bytes in the middle of a packet give once in half a million.
bool OpensAlacPacket(const ByteSource& file, std::uint64_t at, std::uint32_t channels) {
  const std::vector<std::uint8_t> head = file.ReadBytes(at, 3);
  if (head.size() < 3) return false;
  const std::uint32_t bits = std::uint32_t(head[0]) << 16 | std::uint32_t(head[1]) << 8 | head[2];
  const std::uint32_t element = bits >> 21, instance = (bits >> 17) & 0xF, unused = (bits >> 5) & 0xFFF;
  return element == (channels == 2 ? 1u : 0u) && instance == 0 && unused == 0;
}

// The last two bytes of an ALAC packet: its end element's tag (three bits set), then zeros to
// the byte's end.
bool EndsAlacPacket(std::uint8_t before_last, std::uint8_t last) {
  const std::uint32_t bits = std::uint32_t(before_last) << 8 | last;
  if (bits == 0) return false;
  int zeros = 0;
  while (!((bits >> zeros) & 1)) ++zeros;
  return zeros <= 7 && ((bits >> zeros) & 7) == 7;
}

// A whole packet (no count of its own frames) opens at bytes[at] by its first element's
// header, as OpensAlacPacket, and where it is compressed, by each channel's prediction mode,
// which is 0 in every packet writers make, and a single channel's mix fields of 0: bits a
// packet's middle gives far less often.
template <class EscapeOk>
bool OpensWholeAlacPacket(const std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t channels,
                          const EscapeOk& escape_ok) {
  std::size_t bit = at * 8;
  const auto read = [&](int count, std::uint32_t& value) {
    value = 0;
    if (bit + std::size_t(count) > bytes.size() * 8) return false;
    for (int i = 0; i < count; ++i, ++bit) value = value << 1 | ((bytes[bit / 8] >> (7 - bit % 8)) & 1);
    return true;
  };
  std::uint32_t element = 0, instance = 0, unused = 0, partial = 0, shift = 0, escape = 0;
  if (!read(3, element) || !read(4, instance) || !read(12, unused) || !read(1, partial) ||
      !read(2, shift) || !read(1, escape))
    return false;
  const std::uint32_t pair = channels == 2 ? 1 : 0;
  if (element != pair || instance != 0 || unused != 0 || partial != 0) return false;
  if (escape) return escape_ok(shift);  // its samples as they are, their size known
  // The stereo mix's bits and residue, both 0 in a single channel's element.
  std::uint32_t mix = 0;
  if (!read(16, mix) || (!pair && mix != 0)) return false;
  for (std::uint32_t channel = 0; channel < (pair ? 2u : 1u); ++channel) {
    std::uint32_t mode = 0, den_shift = 0, pb_factor = 0, coefficients = 0, skipped = 0;
    if (!read(4, mode) || !read(4, den_shift) || !read(3, pb_factor) || !read(5, coefficients) || mode != 0)
      return false;
    for (std::uint32_t i = 0; i < coefficients; ++i)
      if (!read(16, skipped)) return false;
  }
  return true;
}

// The sizes of the packets from the data's start on, of a file whose packet table was lost
// with its end: each ends with an end element and the next opens with its first element's
// header, a whole packet (no count of its own frames) at most most_bytes long. Up to the last
// whose end the next shows; none past a stretch that holds no such place (zeros, damage).
std::vector<std::uint32_t> PacketsByTheirBounds(const ByteSource& file, const CafPackets& caf,
                                                std::uint64_t end, std::uint64_t most_bytes) {
  std::vector<std::uint32_t> sizes;
  // A packet of samples as they are (escaped) holds them all at their depth, no shift below 17
  // bits, then the end element: it is that long, and ends there.
  const std::vector<std::uint8_t> config = AlacConfig(caf.cookie);
  const std::uint64_t depth = config.empty() ? 0 : config[5];
  const std::uint64_t escaped_bytes =
      (23 + std::uint64_t(caf.frames_per_packet) * caf.channels * depth + 3 + 7) / 8;
  std::uint64_t at = caf.data_at;
  std::size_t q = 0;
  const auto escape_ok = [&](std::uint32_t shift) {
    if (caf.channels > 2 || depth == 0 || (depth <= 16 && shift != 0)) return false;
    const std::uint64_t packet_end = at + q + escaped_bytes;
    if (packet_end > end) return false;
    const std::vector<std::uint8_t> tail = file.ReadBytes(packet_end - 2, 2);
    return tail.size() == 2 && EndsAlacPacket(tail[0], tail[1]);
  };
  while (at < end && sizes.size() < kMostPackets) {
    const std::uint64_t window = std::min(end - at, most_bytes + 3);
    const std::vector<std::uint8_t> bytes = file.ReadBytes(at, std::size_t(window));
    std::size_t next = 0;
    for (q = 3; next == 0 && q + 3 <= bytes.size(); ++q) {
      if (EndsAlacPacket(bytes[q - 2], bytes[q - 1]) &&
          OpensWholeAlacPacket(bytes, q, caf.channels, escape_ok))
        next = q;
    }
    if (next == 0) break;
    sizes.push_back(std::uint32_t(next));
    at += next;
  }
  return sizes;
}

// The packets after a range of missing bytes in the middle of the data chunk, each missing
// its place by them: the first packet that opens where the table places it no longer, and
// the first after it from which on the packets open missing bytes earlier. Those between
// stand as zeros; false where the packets do not show such a range.
bool FindMissingRange(const ByteSource& file, const std::vector<std::uint64_t>& sizes,
                      std::uint64_t missing, CafPackets& out) {
  constexpr std::size_t kConfirming = 3;  // packets after the range that open where they should
  std::vector<std::uint64_t> starts(sizes.size() + 1, 0);  // in the table's places
  for (std::size_t i = 0; i < sizes.size(); ++i) starts[i + 1] = starts[i] + sizes[i];
  std::size_t lost = 0;
  while (lost < sizes.size() && OpensAlacPacket(file, out.data_at + starts[lost], out.channels)) ++lost;
  if (lost == sizes.size()) return false;
  const std::size_t first_lost = lost > 0 ? lost - 1 : 0;  // the range may end the one before
  for (std::size_t next = lost; next < sizes.size(); ++next) {
    if (starts[next] < starts[first_lost] + missing) continue;  // it lay inside the range
    if (out.data_at + starts[next] - missing >= file.Size()) break;
    bool opens = true;
    for (std::size_t k = next; opens && k < std::min(sizes.size(), next + kConfirming); ++k)
      opens = OpensAlacPacket(file, out.data_at + starts[k] - missing, out.channels);
    if (!opens) continue;
    out.hole_from = out.data_at + starts[first_lost];
    out.hole_zeros = starts[next] - starts[first_lost];
    out.hole_resume = out.data_at + starts[next] - missing;
    return true;
  }
  return false;
}

// The packet table that ends the file, searched for in its last bytes after from: its chunk's
// body, and where the chunk begins.
bool TableAtTheEnd(const ByteSource& file, std::uint64_t from, std::vector<std::uint8_t>& table,
                   std::uint64_t& table_at) {
  const std::uint64_t size = file.Size();
  if (size < from) return false;
  const std::uint64_t window = std::min(size - from, kTailWindow);
  const std::vector<std::uint8_t> tail = file.ReadBytes(size - window, std::size_t(window));
  if (tail.size() != window || window < kChunkHeader + kTableHeader) return false;
  for (std::size_t at = tail.size() - kChunkHeader - kTableHeader + 1; at-- > 0;) {
    if (!Named(tail, at, "pakt") || Big(tail.data() + at + 4, 8) != tail.size() - at - kChunkHeader)
      continue;
    table.assign(tail.begin() + std::ptrdiff_t(at + kChunkHeader), tail.end());
    table_at = size - window + at;
    return true;
  }
  return false;
}

// The description's fields; false where they could describe no sound.
bool ReadDescription(const std::vector<std::uint8_t>& d, CafPackets& out) {
  std::uint64_t rate_bits = Big(d.data(), 8);
  std::memcpy(&out.sample_rate, &rate_bits, sizeof out.sample_rate);
  out.format.assign(reinterpret_cast<const char*>(d.data() + 8), 4);
  out.frames_per_packet = std::uint32_t(Big(d.data() + 20, 4));
  out.channels = std::uint32_t(Big(d.data() + 24, 4));
  if (!(out.sample_rate >= 1 && out.sample_rate <= kMostSampleRate)) {
    out.fault = "sample rate out of range";
  } else if (out.channels == 0 || out.channels > kMostChannels) {
    out.fault = std::to_string(out.channels) + " channels";
  } else if (out.frames_per_packet == 0 || out.frames_per_packet > kMostFramesPerPacket) {
    out.fault = "packets of " + std::to_string(out.frames_per_packet) + " frames";
  }
  return out.fault.empty();
}

// The cookie against the description, for an encoding whose cookie is known here.
void CheckCookie(CafPackets& out) {
  if (out.format != "alac") return;
  const std::vector<std::uint8_t> config = AlacConfig(out.cookie);
  if (config.empty()) {
    out.fault = "no ALAC configuration in the magic cookie";
    return;
  }
  const std::uint64_t frame_length = Big(config.data(), 4);
  const int bits = config[5];
  const std::uint32_t channels = config[9];
  const std::uint64_t rate = Big(config.data() + 20, 4);
  if (frame_length != out.frames_per_packet || channels != out.channels ||
      (bits != 16 && bits != 20 && bits != 24 && bits != 32) ||
      (rate != 0 && double(rate) != out.sample_rate))
    out.fault = "the magic cookie does not match the description";
}

}  // namespace

std::uint64_t CafPackets::PacketBytes() const {
  std::uint64_t sum = 0;
  for (const std::uint32_t size : sizes) sum += size;
  return sum;
}

std::uint64_t CafPackets::WholeFrames() const {
  if (!has_table || listed_packets == 0) return 0;
  std::uint64_t total = listed_packets * frames_per_packet;
  if (last_packet_frames > 0) total -= frames_per_packet - last_packet_frames;
  const std::uint64_t stated = valid_frames + priming_frames;
  return stated > 0 ? std::min(total, stated) : total;
}

std::uint64_t CafPackets::HeldFrames() const {
  if (sizes.empty()) return 0;
  if (bounds_found) return sizes.size() * std::uint64_t(frames_per_packet);
  if (sizes.size() == listed_packets) return WholeFrames();
  return std::min<std::uint64_t>(sizes.size() * std::uint64_t(frames_per_packet), WholeFrames());
}

std::vector<std::uint8_t> AlacConfig(const std::vector<std::uint8_t>& cookie) {
  std::size_t at = 0;
  // An older writer's cookie opens with a 'frma' atom, and holds the configuration in an
  // 'alac' atom after its version, as an M4A's sample entry does.
  if (Named(cookie, 4, "frma")) {
    const std::uint64_t length = Big(cookie.data(), 4);
    if (length < 8 || length > cookie.size()) return {};
    at = std::size_t(length);
  }
  if (Named(cookie, at + 4, "alac") && cookie.size() - at >= 12 + kAlacConfigBytes) at += 12;
  if (cookie.size() < at + kAlacConfigBytes) return {};
  return std::vector<std::uint8_t>(cookie.begin() + std::ptrdiff_t(at),
                                   cookie.begin() + std::ptrdiff_t(at + kAlacConfigBytes));
}

bool ReadCafPackets(const ByteSource& file, CafPackets& out) {
  out = CafPackets();
  const std::vector<std::uint8_t> head = file.ReadBytes(0, kFileHeader);
  if (!Named(head, 0, "caff") || head.size() < kFileHeader) return false;
  const std::uint64_t size = file.Size();
  bool have_description = false, have_data = false, table_cut = false;
  bool data_size_known = true;
  std::uint64_t data_declared = 0;  // the packet bytes the data chunk declares
  std::vector<std::uint8_t> table;
  std::uint64_t at = kFileHeader;
  for (int chunk = 0; chunk < kMostChunks && at + kChunkHeader <= size; ++chunk) {
    const std::vector<std::uint8_t> header = file.ReadBytes(at, kChunkHeader);
    if (header.size() < kChunkHeader) break;
    const std::uint64_t declared = Big(header.data() + 4, 8);
    const std::uint64_t body = at + kChunkHeader;
    const std::uint64_t left = size - body;
    const bool past_end = declared > left;
    if (Named(header, 0, "desc")) {
      if (declared < kDescription || left < kDescription) {
        out.fault = "description chunk cut short";
        return true;
      }
      if (!ReadDescription(file.ReadBytes(body, kDescription), out)) return true;
      have_description = true;
    } else if (Named(header, 0, "kuki") && !past_end) {
      if (declared > kMostCookieBytes) {
        out.fault = "a magic cookie of " + std::to_string(declared) + " bytes";
        return true;
      }
      out.cookie = file.ReadBytes(body, std::size_t(declared));
    } else if (Named(header, 0, "pakt")) {
      if (declared > kMostTableBytes) {
        out.fault = "a packet table of " + std::to_string(declared) + " bytes";
        return true;
      }
      table = file.ReadBytes(body, std::size_t(std::min(declared, left)));
      table_cut = past_end;
      out.has_table = table.size() >= kTableHeader;
    } else if (Named(header, 0, "data")) {
      // Its first four bytes count the edits; a size of all ones runs to the end.
      if (left < 4) {
        out.cut = true;
        break;
      }
      data_size_known = declared != kSizeUnknown;
      if (data_size_known && declared < 4) {
        out.fault = "data chunk of " + std::to_string(declared) + " bytes";
        return true;
      }
      out.data_at = body + 4;
      data_declared = data_size_known ? declared - 4 : left - 4;
      have_data = true;
      if (!data_size_known) break;
    }
    if (past_end) {
      // A chunk cut short ends the walk; after the sound's chunks, it may be a file joined
      // after this one.
      out.cut = !have_data || !out.has_table || Named(header, 0, "data") || Named(header, 0, "pakt");
      if (!out.cut && Named(header, 0, "caff") && Big(header.data() + 4, 2) == 1) out.joined_at = at;
      break;
    }
    at = body + declared;
  }
  if (!have_description) {
    out.fault = "no description chunk";
    return true;
  }
  if (out.format == "lpcm" || out.format == "ulaw" || out.format == "alaw") return false;
  if (out.cookie.empty() && out.cut) {
    out.has_table = false;  // cut before the cookie: nothing of the sound can be decoded
    return true;
  }
  CheckCookie(out);
  if (!out.fault.empty()) return true;
  if (!have_data) {
    // Cut before it, nothing of the sound can be found; whole without it, it is damaged.
    if (!out.cut) out.fault = "no data chunk";
    out.has_table = false;
    return true;
  }
  std::uint64_t packets_end = size;  // the packets lie before it in the file
  bool table_at_the_end = false;
  if (!out.has_table && out.cut && have_data && data_size_known) {
    // The data chunk runs past the end for bytes lost in its middle, not its end: the packet
    // table written after it still ends the file.
    out.has_table = table_at_the_end = TableAtTheEnd(file, out.data_at, table, packets_end);
  }
  // Made at its full size and filled only so far (a download left unfinished): zeros from
  // inside the packets to the end, over the table that follows them, are a cut there.
  const std::uint64_t zeros_from = ZerosToTheEndFrom(file);
  if (!out.has_table && !out.cut && size - zeros_from > kWriterPaddingBytes &&
      zeros_from < out.data_at + data_declared)
    out.cut = true;
  if (!out.has_table && out.cut && out.format == "alac" && data_size_known) {
    // Cut before the table that follows the data: the packets before the cut are found by
    // where each ends and the next opens.
    const std::vector<std::uint8_t> config = AlacConfig(out.cookie);
    const std::uint64_t most = config.size() >= 16 ? Big(config.data() + 12, 4) : 0;
    const std::uint64_t end = std::min({size, zeros_from, out.data_at + data_declared});
    if (most > 0 && most <= kMostPacketBytes) out.sizes = PacketsByTheirBounds(file, out, end, most);
    out.bounds_found = !out.sizes.empty();
    return true;
  }
  if (!out.has_table) {
    out.fault = out.cut ? "" : "no packet table";  // cut before it, nothing can be found
    return true;
  }
  out.listed_packets = Big(table.data(), 8);
  out.valid_frames = Big(table.data() + 8, 8);
  out.priming_frames = Big(table.data() + 16, 4);
  out.remainder_frames = Big(table.data() + 20, 4);
  if (out.listed_packets > kMostPackets) {
    out.fault = "a packet table of " + std::to_string(out.listed_packets) + " packets";
    return true;
  }
  const std::uint64_t frames = out.listed_packets * out.frames_per_packet;
  if (out.valid_frames > frames || out.priming_frames + out.remainder_frames > frames - out.valid_frames) {
    out.fault = "a packet table that counts more frames than its packets hold";
    return true;
  }
  // Each size a variable-length integer, seven bits a byte, the high bit set on all but its last.
  const std::uint64_t present =
      std::min(data_declared, packets_end - std::min(packets_end, out.data_at));
  std::uint64_t listed_bytes = 0;
  std::uint64_t last_size = 0;
  std::uint64_t sizes_read = 0;
  // Every size, where the packets the file holds are fewer bytes than the data chunk declares.
  const bool short_of_data = data_size_known && present < data_declared;
  std::vector<std::uint64_t> listed;
  std::size_t p = kTableHeader;
  while (sizes_read < out.listed_packets) {
    std::uint64_t value = 0;
    int bytes = 0;
    bool ended = false;
    while (p < table.size() && bytes < 4) {
      const std::uint8_t b = table[p++];
      value = value << 7 | (b & 0x7F);
      ++bytes;
      if (!(b & 0x80)) {
        ended = true;
        break;
      }
    }
    if (!ended) {
      if (p >= table.size() && table_cut) break;  // the rest of the table is cut off
      out.fault = p >= table.size() ? "a packet table that lists fewer packets than it counts"
                                    : "a packet size past any packet's";
      return true;
    }
    if (value == 0 || value > kMostPacketBytes) {
      out.fault = "a packet of " + std::to_string(value) + " bytes";
      return true;
    }
    listed_bytes += value;
    last_size = value;
    if (listed_bytes <= present) out.sizes.push_back(std::uint32_t(value));
    if (short_of_data) listed.push_back(value);
    ++sizes_read;
  }
  if (data_size_known && listed_bytes > data_declared) {
    out.fault = "a packet table that lists " + std::to_string(listed_bytes) +
                " bytes, of a data chunk of " + std::to_string(data_declared);
    return true;
  }
  // Fewer bytes than the data chunk declares, before the table that ends the file or the
  // file's end: a range missing in the middle where the packets show where, else a cut.
  if (short_of_data && out.format == "alac" && sizes_read == out.listed_packets &&
      listed_bytes <= data_declared && data_declared - present <= kMostMissingBytes &&
      FindMissingRange(file, listed, data_declared - present, out)) {
    out.sizes.assign(listed.begin(), listed.end());
    out.cut = false;
    const std::uint64_t last_at = out.data_at + listed_bytes - last_size - (data_declared - present);
    const std::vector<std::uint8_t> last = file.ReadBytes(last_at, std::size_t(std::min<std::uint64_t>(8, last_size)));
    out.last_packet_frames = AlacPacketFrames(last, out.frames_per_packet);
    return true;
  }
  out.cut = out.cut || table_cut || listed_bytes > present;
  // The last packet, where it lies in the file: after those before it, or before the end of
  // the data chunk that the packet table found at the end follows.
  std::uint64_t last_at = 0;
  if (out.sizes.size() == out.listed_packets && !out.sizes.empty()) {
    last_at = out.data_at + listed_bytes - last_size;
  } else if (table_at_the_end && sizes_read == out.listed_packets && out.listed_packets > 0) {
    const std::uint64_t after = data_declared - listed_bytes + last_size;  // it and what follows
    last_at = packets_end >= out.data_at + after ? packets_end - after : 0;
  }
  if (last_at > 0) {
    const std::vector<std::uint8_t> last = file.ReadBytes(last_at, std::size_t(std::min<std::uint64_t>(8, last_size)));
    out.last_packet_frames =
        out.format == "alac" ? AlacPacketFrames(last, out.frames_per_packet) : out.frames_per_packet;
  }
  return true;
}

}  // namespace decodekit
