#include "engine/containers/AsfLength.h"

#include <algorithm>
#include <cstring>

#include "engine/containers/AsfPackets.h"
#include "engine/audiodata/LittleEndian.h"

namespace decodekit {

namespace {

// Object identifiers as the file stores them.
constexpr std::uint8_t kHeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                            0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::uint8_t kDataObject[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                          0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::uint8_t kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                              0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr std::uint8_t kStreamProperties[16] = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                                0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr std::uint8_t kAudioStream[16] = {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                                           0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
constexpr std::size_t kObjectHeader = 24;  // identifier and 64-bit size
constexpr std::size_t kHeaderFields = 30;  // the header object's own fields before its children
constexpr std::size_t kDataFields = 50;    // the data object's own fields before its packets
// The most of a properties object's body read: the file's fields end at 80 bytes, a stream's
// number at 50.
constexpr std::size_t kPropertiesFields = 80;
constexpr std::uint32_t kBroadcast = 1;
// A sound object this near the end of the play time: the end of the sound was read.
constexpr double kEndReadSeconds = 0.5;

bool Is(const std::uint8_t* at, const std::uint8_t (&id)[16]) { return std::memcmp(at, id, 16) == 0; }

}  // namespace

bool IsAsfFile(const std::uint8_t* data, std::size_t size) {
  return size >= kHeaderFields && Is(data, kHeaderObject);
}

ContainerLength AsfLength(const ByteSource& file) {
  ContainerLength length;
  const std::uint64_t size = file.Size();
  std::uint8_t head[kObjectHeader];
  if (file.Read(0, head, kObjectHeader) != kObjectHeader || !IsAsfFile(head, size)) return length;
  const std::uint64_t header_size = LittleEndian(head + 16, 8);
  // A header cut short holds no figures to trust, but it says the file was longer.
  if (header_size < kHeaderFields || header_size > size) {
    length.cut = header_size > size;
    return length;
  }
  bool have_properties = false;
  bool sound_only = true;
  double seconds = 0;
  std::uint64_t preroll_ms = 0;
  std::uint64_t file_size = 0;
  AsfPacketRange packets;
  // The header's objects one by one: only the file's and the streams' properties are read.
  for (std::uint64_t at = kHeaderFields; header_size - at >= kObjectHeader;) {
    std::uint8_t object[kObjectHeader];
    if (file.Read(at, object, kObjectHeader) != kObjectHeader) return length;
    const std::uint64_t object_size = LittleEndian(object + 16, 8);
    if (object_size < kObjectHeader || object_size > header_size - at) return length;
    const std::uint64_t body_size = object_size - kObjectHeader;
    std::uint8_t body[kPropertiesFields];
    const std::size_t fields = std::size_t(std::min<std::uint64_t>(body_size, kPropertiesFields));
    const bool properties = Is(object, kFileProperties) || Is(object, kStreamProperties);
    if (properties && file.Read(at + kObjectHeader, body, fields) != fields) return length;
    if (Is(object, kFileProperties) && body_size >= 80) {
      file_size = LittleEndian(body + 16, 8);
      const std::uint64_t play_100ns = LittleEndian(body + 40, 8);
      preroll_ms = LittleEndian(body + 56, 8);
      const std::uint32_t flags = std::uint32_t(LittleEndian(body + 64, 4));
      if (flags & kBroadcast) return length;  // its sizes and durations are not set
      seconds = double(play_100ns) / 1e7 - double(preroll_ms) / 1e3;
      have_properties = seconds > 0;
      // Packets of one size only can be walked, and found again past damage.
      const std::uint32_t least = std::uint32_t(LittleEndian(body + 68, 4));
      packets.packet_size = least == LittleEndian(body + 72, 4) ? least : 0;
      packets.last_send_ms = play_100ns / 10000;
    } else if (Is(object, kStreamProperties) && body_size >= 16) {
      const bool sound = Is(body, kAudioStream);
      sound_only &= sound;
      if (body_size >= 50) {
        const int stream = int(LittleEndian(body + 48, 2) & 0x7F);
        packets.streams.set(std::size_t(stream));
        if (sound && packets.sound_stream == 0) packets.sound_stream = stream;
      }
    }
    at += object_size;
  }
  if (!have_properties) return length;
  // The data object follows the header; its size, or the file's own, past the bytes there
  // are is a file cut short.
  bool cut = file_size > size;
  std::uint8_t data_head[kObjectHeader];
  if (size - header_size >= kObjectHeader &&
      file.Read(header_size, data_head, kObjectHeader) == kObjectHeader &&
      Is(data_head, kDataObject)) {
    const std::uint64_t data_size = LittleEndian(data_head + 16, 8);
    cut |= data_size > size - header_size;
    packets.begin = header_size + kDataFields;
    packets.end = header_size + std::min<std::uint64_t>(data_size, size - header_size);
  }
  const bool walked = packets.sound_stream && packets.end > packets.begin;
  const AsfSoundTimes times = walked ? WalkAsfPackets(file, packets) : AsfSoundTimes();
  // Bytes missing in the middle leave the sizes past the end, but the packets found after
  // them run on to the end of the sound: the file is damaged, not cut.
  const bool end_read = times.found && double(times.last_sound_ms) - double(preroll_ms) >=
                                           (seconds - kEndReadSeconds) * 1e3;
  if (cut && !(times.lost_place && !times.lost.empty() && end_read)) {
    length.cut = true;
    length.whole_seconds = seconds;
    return length;
  }
  if (!times.lost.empty() && !times.stretches_overflowed)
    length.resumed = WithStretchesLeftOut(size, times.lost);
  if (sound_only) {
    // Gaps past the whole play time are damaged times, none left out.
    length.held_seconds = times.gap_seconds < seconds ? seconds - times.gap_seconds : seconds;
  } else if (times.found) {
    // A video's pictures may run on past its sound: the sound is held at its own times.
    length.held_seconds = std::min(seconds, times.covered_seconds + times.lost_at_end_seconds);
  }
  return length;
}

}  // namespace decodekit
