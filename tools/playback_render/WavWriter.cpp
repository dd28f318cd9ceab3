/*
 * Builds a 44-byte RIFF header in memory, then sends it and a little-endian copy of the samples
 * through a QSaveFile. Failure returns false with the reason in *error, which success leaves
 * untouched.
 */
#include "tools/playback_render/WavWriter.h"

#include <QSaveFile>
#include <QtEndian>

namespace {

void Append32(QByteArray& out, uint32_t value) {
  const uint32_t le = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&le), 4);
}
void Append16(QByteArray& out, uint16_t value) {
  const uint16_t le = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&le), 2);
}

}  // namespace

bool WriteWav16(const QString& path, const std::vector<int16_t>& samples, int channels, int sample_rate,
                QString* error) {
  const uint64_t data_bytes = uint64_t{samples.size()} * 2;
  // The RIFF size field is 32 bits and counts 36 header bytes plus the data, so more than
  // 4294967259 data bytes would wrap it.
  if (data_bytes > 0xFFFFFFFFu - 36) {
    *error = "the render is too long for a WAV file";
    return false;
  }
  QByteArray header;
  header.append("RIFF");
  Append32(header, static_cast<uint32_t>(36 + data_bytes));
  header.append("WAVEfmt ");
  Append32(header, 16);
  Append16(header, 1);  // PCM
  Append16(header, static_cast<uint16_t>(channels));
  Append32(header, static_cast<uint32_t>(sample_rate));
  // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400, with 4 bytes per frame in the
  // next field.
  Append32(header, static_cast<uint32_t>(sample_rate * channels * 2));
  Append16(header, static_cast<uint16_t>(channels * 2));
  Append16(header, 16);
  header.append("data");
  Append32(header, static_cast<uint32_t>(data_bytes));

  std::vector<int16_t> le(samples.size());
  qToLittleEndian<qint16>(samples.data(), static_cast<qsizetype>(samples.size()), le.data());
  QSaveFile file(path);
  // The commit comes last, so a short write skips it and the old file stays.
  if (!file.open(QIODevice::WriteOnly) || file.write(header) != header.size() ||
      file.write(reinterpret_cast<const char*>(le.data()), static_cast<qint64>(data_bytes)) !=
          static_cast<qint64>(data_bytes) ||
      !file.commit()) {
    *error = "cannot write " + path + ": " + file.errorString();
    return false;
  }
  return true;
}
