#include "engine/containers/AsfPackets.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/audiodata/LittleEndian.h"

namespace decodekit {

namespace {

// A jump in the sound's times past this, across packets in order, leaves music out on purpose.
constexpr double kGapSeconds = 0.2;
constexpr std::uint8_t kErrorCorrectionPresent = 0x80;
constexpr std::uint8_t kErrorCorrectionLengthType = 0x60;
constexpr std::uint8_t kOpaqueData = 0x10;
constexpr std::uint8_t kMultiplePayloads = 0x01;
constexpr int kByteStreamNumbers = 1;  // the only stream number length the format allows
// The longest packet the search holds with the one after it; a longer one's (damaged fields)
// are read from the file.
constexpr std::uint32_t kHeldPacket = 1 << 20;

// The bytes of the data object, read where the walk needs them: a packet's fields and its
// payloads' heads, never their data. Only the search for a packet past damage reads the bytes
// it passes, a window at a time, and what it holds serves the reads inside it.
class DataBytes {
 public:
  explicit DataBytes(const ByteSource& file) : file_(file) {}
  // The count bytes at at; false where they cannot be read.
  bool Get(std::uint64_t at, std::uint8_t* out, std::size_t count) {
    if (at >= window_at_ && at - window_at_ <= window_.size() &&
        count <= window_.size() - (at - window_at_)) {
      std::copy_n(window_.data() + (at - window_at_), count, out);
      return true;
    }
    return file_.Read(at, out, count) == count;
  }
  // The bytes from at on, up to end, held for the search where fewer than reach are held.
  void Hold(std::uint64_t at, std::uint64_t end, std::size_t reach) {
    if (at >= window_at_ && at - window_at_ <= window_.size() &&
        window_.size() - (at - window_at_) >= std::min<std::uint64_t>(reach, end - at))
      return;
    window_at_ = at;
    window_.resize(std::size_t(std::min<std::uint64_t>(kWindow + reach, end - at)));
    window_.resize(file_.Read(at, window_.data(), window_.size()));
  }

 private:
  static constexpr std::size_t kWindow = 64 * 1024;
  const ByteSource& file_;
  std::uint64_t window_at_ = 0;
  std::vector<std::uint8_t> window_;
};

// The fields of the packet at base, each of a width of one of four types: none, a byte, a
// word or a double word.
class PacketReader {
 public:
  PacketReader(DataBytes& bytes, std::uint64_t base, std::size_t size)
      : bytes_(bytes), base_(base), size_(size) {}
  bool Read(int type, std::uint64_t& value) {
    static constexpr int kWidths[4] = {0, 1, 2, 4};
    return ReadWidth(kWidths[type & 3], value);
  }
  bool ReadWidth(int width, std::uint64_t& value) {
    std::uint8_t field[4];
    if (size_ - at_ < std::size_t(width) || !bytes_.Get(base_ + at_, field, std::size_t(width)))
      return false;
    value = LittleEndian(field, width);
    at_ += std::size_t(width);
    return true;
  }
  bool Skip(std::uint64_t count) {
    if (size_ - at_ < count) return false;
    at_ += std::size_t(count);
    return true;
  }
  std::size_t at() const { return at_; }
  void Shrink(std::size_t size) { size_ = size; }

 private:
  DataBytes& bytes_;
  std::uint64_t base_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct Packet {
  std::uint8_t first_byte = 0;      // the error correction flags, or the length type flags
  std::uint8_t property_flags = 0;  // the widths of each payload's fields
  std::uint64_t send_ms = 0;
  std::vector<std::uint64_t> sound_ms;  // where the sound stream's media objects begin
};

// One payload of the packet: its stream, its object's fields and its data, all inside it.
bool ReadPayload(PacketReader& reader, const Packet& packet, const AsfPacketRange& range,
                 int length_type, std::vector<std::uint64_t>& sound_ms) {
  std::uint64_t stream = 0, object = 0, offset = 0, replicated = 0, time = 0, length = 0;
  if (!reader.ReadWidth(1, stream) || !reader.Read(packet.property_flags >> 4, object) ||
      !reader.Read(packet.property_flags >> 2, offset) ||
      !reader.Read(packet.property_flags, replicated))
    return false;
  stream &= 0x7F;
  if (!range.streams[std::size_t(stream)]) return false;
  const bool compressed = replicated == 1;
  if (compressed) {
    time = offset;  // the field holds the presentation time, and a time delta follows
    if (!reader.Skip(1)) return false;
  } else {
    // Replicated data opens with the object's size and its presentation time.
    std::uint64_t object_size = 0;
    if (replicated != 0 && (replicated < 8 || !reader.ReadWidth(4, object_size) ||
                            !reader.ReadWidth(4, time) || !reader.Skip(replicated - 8)))
      return false;
  }
  // Of several payloads each gives its length; one alone fills the packet.
  if (length_type >= 0 && (!reader.Read(length_type, length) || !reader.Skip(length))) return false;
  if (int(stream) == range.sound_stream && replicated != 0 && (compressed || offset == 0))
    sound_ms.push_back(time);
  return true;
}

// The packet at at: its parsing information and every payload's head inside it.
bool ReadPacket(DataBytes& bytes, std::uint64_t at, const AsfPacketRange& range, Packet& packet) {
  PacketReader reader(bytes, at, range.packet_size);
  std::uint64_t value = 0;
  if (!reader.ReadWidth(1, value)) return false;
  packet.first_byte = std::uint8_t(value);
  if (packet.first_byte & kErrorCorrectionPresent) {
    if (packet.first_byte & (kErrorCorrectionLengthType | kOpaqueData)) return false;
    if (!reader.Skip(packet.first_byte & 0x0F) || !reader.ReadWidth(1, value)) return false;
    if (value & kErrorCorrectionPresent) return false;
  }
  const std::uint8_t length_flags = std::uint8_t(value);
  if (!reader.ReadWidth(1, value)) return false;
  packet.property_flags = std::uint8_t(value);
  if ((packet.property_flags >> 6) != kByteStreamNumbers) return false;
  std::uint64_t packet_length = 0, sequence = 0, padding = 0, duration = 0;
  if (!reader.Read(length_flags >> 5, packet_length) || !reader.Read(length_flags >> 1, sequence) ||
      !reader.Read(length_flags >> 3, padding) || !reader.ReadWidth(4, packet.send_ms) ||
      !reader.ReadWidth(2, duration))
    return false;
  // A packet that gives its length may end before the fixed size, padded after it.
  const std::uint64_t used = (length_flags >> 5 & 3) ? packet_length : range.packet_size;
  if (used > range.packet_size || used < reader.at() + padding) return false;
  reader.Shrink(std::size_t(used - padding));
  packet.sound_ms.clear();
  if (length_flags & kMultiplePayloads) {
    if (!reader.ReadWidth(1, value)) return false;
    const int count = int(value & 0x3F);
    const int length_type = int(value >> 6);
    if (count == 0 || length_type == 0) return false;
    for (int i = 0; i < count; ++i)
      if (!ReadPayload(reader, packet, range, length_type, packet.sound_ms)) return false;
    return true;
  }
  // One payload fills the packet to its padding.
  return ReadPayload(reader, packet, range, -1, packet.sound_ms);
}

// Where a walk lost its place: a packet sent in order, of the first one's layout, and
// followed by another of it where the bytes hold one.
bool FoundPacket(DataBytes& bytes, std::uint64_t at, const AsfPacketRange& range,
                 const Packet& first, std::uint64_t sent_ms, Packet& packet) {
  const auto fits = [&](const Packet& p) {
    return p.first_byte == first.first_byte && p.property_flags == first.property_flags &&
           p.send_ms >= sent_ms && p.send_ms <= range.last_send_ms;
  };
  // The first byte first: most places a search tries fail there, without a read.
  std::uint8_t first_byte = 0;
  if (!bytes.Get(at, &first_byte, 1) || first_byte != first.first_byte ||
      !ReadPacket(bytes, at, range, packet) || !fits(packet))
    return false;
  if (range.end - at < 2 * std::uint64_t(range.packet_size)) return true;
  Packet next;
  return ReadPacket(bytes, at + range.packet_size, range, next) && fits(next) &&
         next.send_ms >= packet.send_ms;
}

// The sound's times in the order its objects come: a step of a frame or so is the music going
// on, a longer jump that the objects after it follow from is a gap, or, across bytes the walk
// could not follow, music lost; a time that nothing follows from is a damaged field.
class SoundCover {
 public:
  void LostPlace() { times_.lost_place = true; }
  void Add(double seconds, bool after_loss) {
    if (!times_.found) {
      times_.found = true;
      run_begin_ = last_ = seconds;
      return;
    }
    if (pending_) {
      pending_ = false;
      after_loss |= pending_after_loss_;
      const double step = seconds - pending_seconds_;
      if (step > 0 && step <= kGapSeconds) {
        if (!after_loss) {
          Close();
          times_.gap_seconds += pending_seconds_ - last_ - step_;
          run_begin_ = pending_seconds_;
        }
        step_ = step;
        last_ = seconds;
        return;
      }
    }
    const double jump = seconds - last_;
    if (jump <= 0) return;
    if (jump <= kGapSeconds) {
      step_ = jump;
      last_ = seconds;
      return;
    }
    pending_ = true;
    pending_seconds_ = seconds;
    pending_after_loss_ = after_loss;
  }
  const AsfSoundTimes& times() const { return times_; }
  AsfSoundTimes Finish(double lost_at_end_seconds) {
    if (times_.found) Close();
    times_.lost_at_end_seconds = lost_at_end_seconds;
    return times_;
  }

 private:
  // The run before a gap covers its objects and one more object's length.
  void Close() { times_.covered_seconds += last_ - run_begin_ + step_; }

  AsfSoundTimes times_;
  double run_begin_ = 0, last_ = 0, step_ = 0;
  bool pending_ = false, pending_after_loss_ = false;
  double pending_seconds_ = 0;
};

}  // namespace

AsfSoundTimes WalkAsfPackets(const ByteSource& file, const AsfPacketRange& range) {
  SoundCover cover;
  DataBytes bytes(file);
  const std::size_t size = range.packet_size;
  if (size == 0 || range.end < range.begin) return cover.times();
  Packet first, packet;
  bool have_first = false;
  bool after_loss = false;
  std::uint64_t sent_ms = 0;
  std::size_t packets_read = 0;
  std::uint64_t read_end = range.begin;  // past the last packet read
  bool in_loss = false;
  std::uint64_t loss_from = 0;
  Stretches lost;
  bool overflowed = false;
  std::uint64_t last_sound_ms = 0;
  // A place tried in the search reads its packet and the one after it.
  const std::size_t reach = 2 * std::size_t(std::min<std::uint32_t>(size, kHeldPacket));
  for (std::uint64_t at = range.begin; range.end - at >= size;) {
    if (in_loss) bytes.Hold(at, range.end, reach);
    const bool read = have_first ? FoundPacket(bytes, at, range, first, sent_ms, packet)
                                 : ReadPacket(bytes, at, range, packet);
    if (!read) {
      // The next packet by its signature, a byte on.
      cover.LostPlace();
      after_loss = have_first;
      if (!in_loss) {
        in_loss = true;
        loss_from = at;
      }
      ++at;
      continue;
    }
    if (in_loss) {
      in_loss = false;
      // Found a whole number of packets on, the damage took the place of bytes (zeros, bits
      // flipped), and the decoder keeps to the packets by itself; else bytes came or went,
      // and the packet before may end in another's.
      const bool shifted = (at - loss_from) % size != 0;
      if (shifted && packets_read > 0 && read_end == loss_from) loss_from -= size;
      if (shifted && lost.size() < kMostAsfStretches) {
        lost.emplace_back(loss_from, at);
      } else if (shifted) {
        overflowed = true;
      }
    }
    if (!have_first) first = packet;
    have_first = true;
    sent_ms = packet.send_ms;
    for (const std::uint64_t ms : packet.sound_ms) {
      last_sound_ms = std::max(last_sound_ms, ms);
      cover.Add(double(ms) / 1e3, after_loss);
      after_loss = false;
    }
    at += size;
    ++packets_read;
    read_end = at;
  }
  double lost_at_end_seconds = 0;
  if (packets_read >= 2 && range.end - read_end >= size) {
    const double pace_ms = double(sent_ms - first.send_ms) / double(packets_read - 1);
    lost_at_end_seconds = double((range.end - read_end) / size) * pace_ms / 1e3;
  }
  AsfSoundTimes times = cover.Finish(lost_at_end_seconds);
  times.last_sound_ms = last_sound_ms;
  times.lost = std::move(lost);
  times.stretches_overflowed = overflowed;
  return times;
}

}  // namespace decodekit
