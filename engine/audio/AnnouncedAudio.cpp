#include "engine/audio/AnnouncedAudio.h"

#include <QFile>
#include <cmath>

namespace {

constexpr int kChunkHeader = 8;
constexpr int kCommonSize = 18;  // channels, frames, sample size, 80-bit rate
constexpr int kMaxChunksLooked = 64;

std::uint64_t BigEndian(const char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | std::uint8_t(bytes[i]);
  return value;
}

// An 80-bit IEEE 754 extended value: sign, 15-bit exponent, 64-bit mantissa.
double Extended(const char* bytes) {
  const std::uint64_t sign_exponent = BigEndian(bytes, 2);
  const std::uint64_t mantissa = BigEndian(bytes + 2, 8);
  const int exponent = int(sign_exponent & 0x7FFF);
  if (exponent == 0x7FFF) return NAN;
  const double value = std::ldexp(double(mantissa), exponent - 16383 - 63);
  return (sign_exponent & 0x8000) ? -value : value;
}

}  // namespace

AnnouncedAudio ReadAnnouncedAudio(const QString& path) {
  AnnouncedAudio announced;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return announced;
  const QByteArray form = file.read(12);
  if (form.size() < 12 || !form.startsWith("FORM")) return announced;
  if (form.mid(8, 4) != "AIFF" && form.mid(8, 4) != "AIFC") return announced;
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

double AnnouncedSeconds(const AnnouncedAudio& announced) {
  if (!(announced.sample_rate > 0) || !std::isfinite(announced.sample_rate)) return -1;
  return double(announced.frames) / announced.sample_rate;
}
