#pragma once
// The bytes of a one-channel 16-bit PCM WAV file, for tests that hand a tool a recording.
#include <QByteArray>
#include <QtEndian>
#include <cstdint>
#include <vector>

namespace testfiles {

inline QByteArray MonoWav16(int rate, const std::vector<int16_t>& samples) {
  QByteArray b;
  auto u32 = [&](quint32 v) { v = qToLittleEndian(v); b.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](quint16 v) { v = qToLittleEndian(v); b.append(reinterpret_cast<const char*>(&v), 2); };
  const quint32 data_bytes = static_cast<quint32>(samples.size() * 2);
  b.append("RIFF");
  u32(36 + data_bytes);
  b.append("WAVEfmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // one channel
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  b.append("data");
  u32(data_bytes);
  b.append(reinterpret_cast<const char*>(samples.data()), static_cast<int>(data_bytes));
  return b;
}

}  // namespace testfiles
