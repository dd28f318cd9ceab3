#include "engine/audio/AnnouncedAudio.h"

#include <QFileInfo>
#include <cmath>
#include <string>

#include "engine/audio/AnnouncedReaders.h"
#include "engine/decodekit/DecoderTable.h"
#include "engine/decodekit/Mp3Frames.h"

namespace announced {

namespace {

constexpr int kChunkHeader = 8;
constexpr int kCommonSize = 18;  // channels, frames, sample size, 80-bit rate
constexpr int kWavFormatSize = 16;
constexpr int kMaxChunksLooked = 64;

// An 80-bit IEEE 754 extended value: sign, 15-bit exponent, 64-bit mantissa.
double Extended(const char* bytes) {
  const std::uint64_t sign_exponent = BigEndian(bytes, 2);
  const std::uint64_t mantissa = BigEndian(bytes + 2, 8);
  const int exponent = int(sign_exponent & 0x7FFF);
  if (exponent == 0x7FFF) return NAN;
  const double value = std::ldexp(double(mantissa), exponent - 16383 - 63);
  return (sign_exponent & 0x8000) ? -value : value;
}

// The bytes from offset on: the head's own when it holds them, else read from the file.
QByteArray HeadFrom(QFile& file, const QByteArray& head, qint64 offset) {
  if (offset == 0) return head;
  if (!file.seek(offset)) return {};
  return file.read(kHeadBytes);
}

}  // namespace

std::uint64_t LittleEndian(const char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | std::uint8_t(bytes[i]);
  return value;
}

std::uint64_t BigEndian(const char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | std::uint8_t(bytes[i]);
  return value;
}

AnnouncedAudio Aiff(QFile& file) {
  AnnouncedAudio announced;
  // The common chunk may follow others; a few dozen are looked at, never the whole file.
  qint64 at = 12;
  for (int chunk = 0; chunk < kMaxChunksLooked; ++chunk) {
    if (!file.seek(at)) return announced;
    const QByteArray header = file.read(kChunkHeader);
    if (header.size() < kChunkHeader) return announced;
    const qint64 size = qint64(BigEndian(header.constData() + 4, 4));
    if (header.startsWith("COMM")) {
      const QByteArray common = file.read(kCommonSize);
      if (size < kCommonSize || common.size() < kCommonSize) return announced;
      announced.channels = std::int64_t(BigEndian(common.constData(), 2));
      announced.frames = std::int64_t(BigEndian(common.constData() + 2, 4));
      announced.sample_rate = Extended(common.constData() + 8);
      announced.known = true;
      return announced;
    }
    at += kChunkHeader + size + (size & 1);  // chunks are padded to an even length
  }
  return announced;
}

AnnouncedAudio Wav(QFile& file) {
  AnnouncedAudio announced;
  std::uint64_t block_align = 0;
  std::int64_t data_bytes = -1;
  qint64 at = 12;
  for (int chunk = 0; chunk < kMaxChunksLooked && (block_align == 0 || data_bytes < 0); ++chunk) {
    if (!file.seek(at)) break;
    const QByteArray header = file.read(kChunkHeader);
    if (header.size() < kChunkHeader) break;
    const qint64 size = qint64(LittleEndian(header.constData() + 4, 4));
    if (header.startsWith("fmt ") && block_align == 0) {
      const QByteArray format = file.read(kWavFormatSize);
      if (size < kWavFormatSize || format.size() < kWavFormatSize) return announced;
      announced.channels = std::int64_t(LittleEndian(format.constData() + 2, 2));
      announced.sample_rate = double(LittleEndian(format.constData() + 4, 4));
      block_align = LittleEndian(format.constData() + 12, 2);
      announced.known = true;
    } else if (header.startsWith("data") && data_bytes < 0) {
      data_bytes = size;
    }
    at += kChunkHeader + size + (size & 1);
  }
  // Sizes of 0 and near 4 GiB are what recorders leave before they know the length.
  if (block_align > 0 && data_bytes > 0 && data_bytes < 0xFFFFF000LL)
    announced.frames = data_bytes / std::int64_t(block_align);
  return announced;
}

}  // namespace announced

AnnouncedAudio ReadAnnouncedAudio(const QString& path) {
  using namespace announced;
  QFile file(path);
  // Only a regular file is read: opening a named pipe would wait for a writer.
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return {};
  const QByteArray head = file.read(kHeadBytes);
  if (head.size() >= 12 && head.startsWith("FORM") && (head.mid(8, 4) == "AIFF" || head.mid(8, 4) == "AIFC"))
    return Aiff(file);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(head.constData());
  const std::string codec =
      decodekit::DecoderTable().CodecFor(path.toStdString(), bytes, std::size_t(head.size()));
  if (codec == "wav" || codec == "wave") return head.startsWith("RIFF") ? Wav(file) : AnnouncedAudio();
  if (codec == "wv") return WavPack(head);
  if (codec == "mpc" || codec == "mpp") return Musepack(head);
  if (codec == "ogg" || codec == "opus") return Ogg(head, file);
  const qint64 tag = qint64(decodekit::Id3v2Length(bytes, std::size_t(head.size())));
  if (codec == "flac") return Flac(HeadFrom(file, head, tag));
  if (codec == "mp3") return Mp3(file);
  return {};
}

double AnnouncedSeconds(const AnnouncedAudio& announced) {
  if (announced.frames < 0 || !(announced.sample_rate > 0) || !std::isfinite(announced.sample_rate))
    return -1;
  return double(announced.frames) / announced.sample_rate;
}
