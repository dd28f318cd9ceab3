/*
 * Builds audio test data in memory and moves it to and from disk. A test wraps interleaved samples
 * from TestSignal as WAV or AIFF bytes and saves them with WriteBytes, or has an outside program
 * write a file and loads it with ReadBytes. Nothing is kept between calls. A file that cannot be
 * read comes back as an empty vector, a failed program as false.
 */
#include "tests/engine/AudioFixtures.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>

#include "tests/common/TimeScale.h"

namespace audiofixtures {
namespace {

// Low byte first, as RIFF wants: 0x1234 becomes 34 12. Bits above the low 16 are dropped.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

}  // namespace

std::vector<std::int16_t> TestSignal(int sample_rate, int channels, int frames) {
  std::vector<std::int16_t> samples(std::size_t(frames) * channels);
  // A rising sweep is never periodic, so a decoder that shifts it cannot hide the shift.
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      double t = double(i) / sample_rate;
      double start_hz = 220.0 * (2 + c) / 2.0;
      double phase = 2.0 * M_PI * (start_hz * t + start_hz * t * t);  // doubles each second
      samples[std::size_t(i) * channels + c] = std::int16_t(16384.0 * std::sin(phase));
    }
  return samples;
}

std::vector<std::uint8_t> Wav16Bytes(int sample_rate, int channels,
                                     const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> out;
  std::uint32_t data_bytes = std::uint32_t(samples.size() * 2);
  PutTag(out, "RIFF");
  // The size leaves out the tag and itself: 4 for WAVE, 24 for the fmt chunk and 8 for the data
  // header, so 800 mono frames give 1636.
  PutU32(out, 36 + data_bytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16);
  PutU16(out, 1);
  PutU16(out, std::uint32_t(channels));
  PutU32(out, std::uint32_t(sample_rate));
  PutU32(out, std::uint32_t(sample_rate * channels * 2));
  PutU16(out, std::uint32_t(channels * 2));
  PutU16(out, 16);
  PutTag(out, "data");
  PutU32(out, data_bytes);
  for (std::int16_t s : samples) PutU16(out, std::uint16_t(s));
  return out;
}

std::vector<std::uint8_t> Aiff16Bytes(int sample_rate, int channels,
                                      const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> out;
  auto be = [&out](std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(std::uint8_t(v >> (8 * i)));
  };
  const std::uint32_t data_bytes = std::uint32_t(samples.size() * 2);
  PutTag(out, "FORM");
  // 4 for the form type, 26 for COMM with its header, 16 for SSND's header, offset and block size.
  // Two-byte samples keep the chunk even, so no pad byte is needed.
  be(4 + 26 + 16 + data_bytes, 4);
  PutTag(out, "AIFF");
  PutTag(out, "COMM");
  be(18, 4);
  be(std::uint32_t(channels), 2);
  be(std::uint32_t(samples.size() / std::size_t(channels)), 4);
  be(16, 2);
  // The rate as an 80-bit extended float: a whole number below 2^31.
  int exponent = 31;
  // The loop brings the leading one up to bit 63, lowering the exponent with each shift: 44100
  // takes 16 shifts, so 15 is left and 16398 is stored. The rate must be positive, since zero has
  // no bit to bring up.
  std::uint64_t mantissa = std::uint64_t(sample_rate) << 32;
  while (!(mantissa & (1ull << 63))) {
    mantissa <<= 1;
    --exponent;
  }
  be(std::uint64_t(16383 + exponent), 2);
  be(mantissa, 8);
  PutTag(out, "SSND");
  be(8 + data_bytes, 4);
  be(0, 4);
  be(0, 4);
  for (std::int16_t s : samples) be(std::uint16_t(s), 2);
  return out;
}

void WriteBytes(const QString& path, const std::vector<std::uint8_t>& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

std::vector<std::uint8_t> ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = file.readAll();
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

bool HaveProgram(const QString& program) {
  return !QStandardPaths::findExecutable(program).isEmpty();
}

bool RunEncoder(const QString& program, const QStringList& arguments) {
  if (!HaveProgram(program)) return false;
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  // Also false when the program could not start. After a timeout the second wait lets the killed
  // process end before its QProcess is destroyed.
  if (!process.waitForFinished(testtime::Ms(30000))) {
    process.kill();
    process.waitForFinished();
    return false;
  }
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace audiofixtures
