// The announcements of the compressed formats: FLAC, WavPack, Musepack and Ogg.
#include <algorithm>

#include "engine/audio/AnnouncedReaders.h"
#include "engine/containers/OggEnding.h"
#include "engine/audiodata/FlacFrames.h"

namespace announced {

namespace {

// A variable-length size of Musepack SV8: seven bits a byte, the top bit saying more follow.
bool ReadVarint(const QByteArray& bytes, int& at, std::uint64_t& value) {
  value = 0;
  for (int i = 0; i < 9; ++i) {
    if (at >= bytes.size()) return false;
    const std::uint8_t byte = std::uint8_t(bytes[at++]);
    value = value << 7 | (byte & 0x7F);
    if (!(byte & 0x80)) return true;
  }
  return false;
}

constexpr int kOggPageHeader = 27;
// A stream's metadata blocks, looked at up to its first frame; the longest frame header.
constexpr int kMaxFlacBlocksLooked = 128;
constexpr int kFlacFrameHeaderBytes = 16;

}  // namespace

AnnouncedAudio Flac(const QByteArray& head, QFile& file, qint64 start) {
  AnnouncedAudio announced;
  // "fLaC", then the first metadata block, which is always the stream information.
  if (head.size() < 26 || !head.startsWith("fLaC") || (head[4] & 0x7F) != 0) return announced;
  const std::uint64_t bits = BigEndian(head.constData() + 18, 8);
  announced.sample_rate = double(bits >> 44);
  announced.channels = std::int64_t((bits >> 41) & 7) + 1;
  const std::uint64_t total = bits & ((std::uint64_t(1) << 36) - 1);
  announced.known = true;
  if (total == 0) return announced;  // the encoder did not know it
  // A copy cut from the front keeps the source's total: what it holds starts at its first
  // frame's number, past the metadata blocks (a picture may be larger than the head).
  const std::uint64_t min_block = BigEndian(head.constData() + 8, 2), max_block = BigEndian(head.constData() + 10, 2);
  std::int64_t first_sample = -1;
  qint64 at = start + 4;
  for (int block = 0; block < kMaxFlacBlocksLooked; ++block) {
    if (!file.seek(at)) break;
    const QByteArray header = file.read(4);
    if (header.size() < 4) break;
    at += 4 + qint64(BigEndian(header.constData() + 1, 3));
    if ((header[0] & 0x80) == 0) continue;
    const QByteArray frame = file.seek(at) ? file.read(kFlacFrameHeaderBytes) : QByteArray();
    first_sample = decodekit::FlacFrameStartSample(reinterpret_cast<const std::uint8_t*>(frame.constData()),
                                                   std::size_t(frame.size()), 0,
                                                   min_block == max_block ? max_block : 0);
    break;
  }
  announced.frames = std::int64_t(decodekit::FlacSamplesHeld(total, first_sample));
  return announced;
}

AnnouncedAudio WavPack(const QByteArray& head) {
  AnnouncedAudio announced;
  if (head.size() < 32 || !head.startsWith("wvpk")) return announced;
  static const int kRates[15] = {6000,  8000,  9600,  11025, 12000, 16000, 22050, 24000,
                                 32000, 44100, 48000, 64000, 88200, 96000, 192000};
  const std::uint64_t flags = LittleEndian(head.constData() + 24, 4);
  const int rate_index = int((flags >> 23) & 0xF);
  if (rate_index >= 15) return announced;  // a rate of its own, in a metadata block
  announced.sample_rate = kRates[rate_index];
  announced.channels = (flags & 4) ? 1 : 2;
  const std::uint64_t low = LittleEndian(head.constData() + 12, 4);
  const std::uint64_t high = std::uint8_t(head[11]);
  if (low != 0xFFFFFFFFu) announced.frames = std::int64_t(low + (high << 32) - high);
  announced.known = true;
  return announced;
}

AnnouncedAudio Musepack(const QByteArray& head) {
  AnnouncedAudio announced;
  static const int kRates[4] = {44100, 48000, 37800, 32000};
  if (head.startsWith("MP+") && head.size() >= 12 && (head[3] & 0x0F) == 7) {
    // Stream version 7: a frame count of 1152 samples each, and always two channels.
    const std::uint64_t frames = LittleEndian(head.constData() + 4, 4);
    const std::uint64_t word = LittleEndian(head.constData() + 8, 4);
    announced.sample_rate = kRates[(word >> 16) & 3];
    announced.channels = 2;
    announced.frames = std::int64_t(frames * 1152);
    announced.known = true;
    return announced;
  }
  if (!head.startsWith("MPCK")) return announced;
  // Version 8: packets of a two-letter key and a size, the stream header among the first.
  int at = 4;
  for (int packet = 0; packet < 16 && at + 2 < head.size(); ++packet) {
    const int start = at;
    const QByteArray key = head.mid(at, 2);
    at += 2;
    std::uint64_t size = 0;
    if (!ReadVarint(head, at, size) || size < std::uint64_t(at - start)) return announced;
    if (key == "SH") {
      int field = at + 5;  // after the check sum and the stream version
      std::uint64_t samples = 0, silence = 0;
      if (!ReadVarint(head, field, samples) || !ReadVarint(head, field, silence) ||
          field + 2 > head.size())
        return announced;
      announced.sample_rate = kRates[(std::uint8_t(head[field]) >> 5) & 3];
      announced.channels = (std::uint8_t(head[field + 1]) >> 4) + 1;
      if (samples > silence) announced.frames = std::int64_t(samples - silence);
      announced.known = true;
      return announced;
    }
    if (size > std::uint64_t(head.size())) return announced;
    at = start + int(size);
  }
  return announced;
}

AnnouncedAudio Ogg(const QByteArray& head, QFile& file) {
  AnnouncedAudio announced;
  if (head.size() < kOggPageHeader || !head.startsWith("OggS")) return announced;
  const int segments = std::uint8_t(head[26]);
  const int packet = kOggPageHeader + segments;
  const std::uint64_t serial = LittleEndian(head.constData() + 14, 4);
  double granule_rate = 0;
  std::int64_t pre_skip = 0;
  if (head.size() >= packet + 16 && head.mid(packet, 7) == QByteArray("\x01vorbis", 7)) {
    announced.channels = std::uint8_t(head[packet + 11]);
    announced.sample_rate = double(LittleEndian(head.constData() + packet + 12, 4));
    granule_rate = announced.sample_rate;
  } else if (head.size() >= packet + 16 && head.mid(packet, 8) == "OpusHead") {
    // Opus counts its granules at 48 kHz, whatever rate it was made from, and decodes at it.
    announced.channels = std::uint8_t(head[packet + 9]);
    pre_skip = std::int64_t(LittleEndian(head.constData() + packet + 10, 2));
    announced.sample_rate = 48000;
    granule_rate = 48000;
  } else if (head.size() >= packet + 17 + 18 && head.mid(packet, 5) == "\x7f" "FLAC" &&
             head.mid(packet + 9, 4) == "fLaC") {
    // FLAC in Ogg: its STREAMINFO after the mapping's header; granules count samples.
    const std::uint64_t bits = BigEndian(head.constData() + packet + 17 + 10, 8);
    announced.sample_rate = double(bits >> 44);
    announced.channels = std::int64_t((bits >> 41) & 7) + 1;
    granule_rate = announced.sample_rate;
  } else {
    return announced;
  }
  announced.known = true;
  // The last page's granule position is the stream's length in samples.
  const qint64 tail_start = std::max<qint64>(0, file.size() - qint64(decodekit::kOggTailBytes));
  if (!file.seek(tail_start)) return announced;
  const QByteArray tail = file.read(qint64(decodekit::kOggTailBytes));
  const decodekit::OggEnding ending = decodekit::ReadOggEnding(
      reinterpret_cast<const std::uint8_t*>(tail.constData()), std::size_t(tail.size()), std::int64_t(serial));
  if (ending.granule >= 0 && granule_rate > 0) announced.frames = std::max<std::int64_t>(0, ending.granule - pre_skip);
  return announced;
}

}  // namespace announced
