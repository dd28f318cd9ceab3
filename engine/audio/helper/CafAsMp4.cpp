#include "engine/audio/helper/CafAsMp4.h"

#include <cstdint>
#include <limits>

namespace {

// Big-endian, in `bytes` bytes; those past the value's eight are zeros (a run of reserved
// fields), never a shift past its width.
void Put(QByteArray& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.append(i < 8 ? char((value >> (8 * i)) & 0xFF) : '\0');
}

QByteArray Box(const char* type, const QByteArray& body) {
  QByteArray box;
  Put(box, std::uint64_t(8 + body.size()), 4);
  box.append(type, 4);
  return box + body;
}

QByteArray FullBox(const char* type, int version, std::uint32_t flags, const QByteArray& body) {
  QByteArray head;
  Put(head, std::uint64_t(version) << 24 | flags, 4);
  return Box(type, head + body);
}

void PutMatrix(QByteArray& out) {
  const std::uint32_t unity[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
  for (const std::uint32_t v : unity) Put(out, v, 4);
}

// A duration's field: 32 bits in a box of version 0, 64 in one of version 1.
int VersionFor(std::uint64_t duration) {
  return duration > std::numeric_limits<std::uint32_t>::max() ? 1 : 0;
}

void PutTimes(QByteArray& out, int version) {
  Put(out, 0, version ? 16 : 8);  // created and modified
}

QByteArray MovieHeader(std::uint32_t timescale, std::uint64_t duration) {
  const int version = VersionFor(duration);
  QByteArray b;
  PutTimes(b, version);
  Put(b, timescale, 4);
  Put(b, duration, version ? 8 : 4);
  Put(b, 0x00010000, 4);  // rate 1.0
  Put(b, 0x0100, 2);      // volume 1.0
  Put(b, 0, 10);
  PutMatrix(b);
  Put(b, 0, 24);
  Put(b, 2, 4);  // the next track's number
  return FullBox("mvhd", version, 0, b);
}

QByteArray TrackHeader(std::uint64_t duration) {
  const int version = VersionFor(duration);
  QByteArray b;
  PutTimes(b, version);
  Put(b, 1, 4);  // the track's number
  Put(b, 0, 4);
  Put(b, duration, version ? 8 : 4);
  Put(b, 0, 8);
  Put(b, 0, 4);       // layer and alternate group
  Put(b, 0x0100, 2);  // volume 1.0
  Put(b, 0, 2);
  PutMatrix(b);
  Put(b, 0, 8);  // no picture
  return FullBox("tkhd", version, 7, b);  // enabled, in the movie and its preview
}

QByteArray MediaHeader(std::uint32_t timescale, std::uint64_t duration) {
  const int version = VersionFor(duration);
  QByteArray b;
  PutTimes(b, version);
  Put(b, timescale, 4);
  Put(b, duration, version ? 8 : 4);
  Put(b, 0x55C4, 2);  // language undetermined
  Put(b, 0, 2);
  return FullBox("mdhd", version, 0, b);
}

QByteArray SampleEntry(const decodekit::CafPackets& caf, const std::vector<std::uint8_t>& config) {
  QByteArray b;
  Put(b, 0, 6);
  Put(b, 1, 2);  // its data in this file
  Put(b, 0, 8);  // version, revision and vendor
  Put(b, caf.channels, 2);
  Put(b, config[5], 2);  // bits a sample
  Put(b, 0, 4);
  // A rate past 16 bits is left to the configuration, which the decoder reads it from.
  const auto rate = std::uint32_t(caf.sample_rate);
  Put(b, rate <= 0xFFFF ? std::uint64_t(rate) << 16 : 0, 4);
  QByteArray alac;
  alac.append(reinterpret_cast<const char*>(config.data()), int(config.size()));
  return Box("alac", b + FullBox("alac", 0, 0, alac));
}

QByteArray SampleTables(const decodekit::CafPackets& caf, const std::vector<std::uint8_t>& config,
                        std::uint32_t last_frames, std::uint32_t media_offset) {
  const std::uint64_t count = caf.sizes.size();
  QByteArray description;
  Put(description, 1, 4);
  description += SampleEntry(caf, config);
  // Every packet but the last holds frames_per_packet; the last as its header says.
  QByteArray times;
  const bool short_last = last_frames != caf.frames_per_packet;
  Put(times, short_last && count > 1 ? 2 : 1, 4);
  if (!short_last) {
    Put(times, count, 4);
    Put(times, caf.frames_per_packet, 4);
  } else {
    if (count > 1) {
      Put(times, count - 1, 4);
      Put(times, caf.frames_per_packet, 4);
    }
    Put(times, 1, 4);
    Put(times, last_frames, 4);
  }
  QByteArray chunks;  // one chunk of every sample
  Put(chunks, 1, 4);
  Put(chunks, 1, 4);
  Put(chunks, count, 4);
  Put(chunks, 1, 4);
  QByteArray sizes;
  sizes.reserve(int(8 + 4 * count));
  Put(sizes, 0, 4);
  Put(sizes, count, 4);
  for (const std::uint32_t size : caf.sizes) Put(sizes, size, 4);
  QByteArray offsets;
  Put(offsets, 1, 4);
  Put(offsets, media_offset, 4);
  return Box("stbl", FullBox("stsd", 0, 0, description) + FullBox("stts", 0, 0, times) +
                         FullBox("stsc", 0, 0, chunks) + FullBox("stsz", 0, 0, sizes) +
                         FullBox("stco", 0, 0, offsets));
}

QByteArray Header(const decodekit::CafPackets& caf, const std::vector<std::uint8_t>& config,
                  std::uint32_t media_offset) {
  const std::uint64_t count = caf.sizes.size();
  const bool all = count == caf.listed_packets;
  const auto last_frames =
      std::uint32_t(all && caf.last_packet_frames > 0 ? caf.last_packet_frames : caf.frames_per_packet);
  const std::uint64_t duration = (count - 1) * caf.frames_per_packet + last_frames;
  const auto timescale = std::uint32_t(caf.sample_rate);

  QByteArray ftyp;
  ftyp.append("M4A ", 4);
  Put(ftyp, 0, 4);
  ftyp.append("M4A mp42isom", 12);
  QByteArray handler;
  Put(handler, 0, 4);
  handler.append("soun", 4);
  Put(handler, 0, 12);
  handler.append("SoundHandler", 13);  // with its terminating zero
  QByteArray balance;
  Put(balance, 0, 4);
  QByteArray references;
  Put(references, 1, 4);
  references += FullBox("url ", 0, 1, {});  // in this file
  const QByteArray minf =
      Box("minf", FullBox("smhd", 0, 0, balance) + Box("dinf", FullBox("dref", 0, 0, references)) +
                      SampleTables(caf, config, last_frames, media_offset));
  const QByteArray mdia = Box("mdia", MediaHeader(timescale, duration) +
                                          FullBox("hdlr", 0, 0, handler) + minf);
  const QByteArray moov =
      Box("moov", MovieHeader(timescale, duration) + Box("trak", TrackHeader(duration) + mdia));
  QByteArray media;
  const std::uint64_t packet_bytes = caf.PacketBytes();
  if (packet_bytes + 8 > std::numeric_limits<std::uint32_t>::max()) {
    Put(media, 1, 4);
    media.append("mdat", 4);
    Put(media, packet_bytes + 16, 8);
  } else {
    Put(media, packet_bytes + 8, 4);
    media.append("mdat", 4);
  }
  return Box("ftyp", ftyp) + moov + media;
}

}  // namespace

QByteArray Mp4HeaderForCaf(const decodekit::CafPackets& caf) {
  const std::vector<std::uint8_t> config = decodekit::AlacConfig(caf.cookie);
  if (caf.format != "alac" || config.empty() || caf.sizes.empty() || !caf.fault.empty()) return {};
  // The packets' offset is the header's size, which the offset's value does not change.
  const QByteArray sized = Header(caf, config, 0);
  return Header(caf, config, std::uint32_t(sized.size()));
}

std::vector<FilePiece> CafAsMp4(const QString& path) {
  const decodekit::FileSource file(path.toLocal8Bit().toStdString());
  decodekit::CafPackets caf;
  if (!file.IsOpen() || !decodekit::ReadCafPackets(file, caf)) return {};
  FilePiece header;
  header.bytes = Mp4HeaderForCaf(caf);
  if (header.bytes.isEmpty()) return {};
  FilePiece packets;
  packets.from = qint64(caf.data_at);
  packets.to = qint64(caf.data_at + caf.PacketBytes());
  if (caf.hole_zeros == 0) return {header, packets};
  // Past a range missing, the packets it touched as zeros, and those after it in their places.
  FilePiece before, zeros, after;
  before.from = qint64(caf.data_at);
  before.to = qint64(caf.hole_from);
  zeros.bytes = QByteArray(int(caf.hole_zeros), '\0');
  after.from = qint64(caf.hole_resume);
  after.to = qint64(caf.hole_resume + (caf.data_at + caf.PacketBytes() - caf.hole_from - caf.hole_zeros));
  std::vector<FilePiece> pieces = {header};
  if (before.to > before.from) pieces.push_back(before);
  pieces.push_back(zeros);
  if (after.to > after.from) pieces.push_back(after);
  return pieces;
}
