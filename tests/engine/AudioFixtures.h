#pragma once
// Tiny audio fixtures made on the fly: a known test signal, 16-bit WAV files of it, and the
// same signal encoded by the Debian command-line encoders.
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace audiofixtures {

// A rising sweep per channel (from 220 Hz, 330 Hz, 440 Hz ...) at amplitude 0.5, interleaved int16.
std::vector<std::int16_t> TestSignal(int sample_rate, int channels, int frames);

// The bytes of a canonical 16-bit PCM WAV file.
std::vector<std::uint8_t> Wav16Bytes(int sample_rate, int channels,
                                     const std::vector<std::int16_t>& samples);

// The bytes of a 16-bit AIFF file, a format only the platform decoder reads.
std::vector<std::uint8_t> Aiff16Bytes(int sample_rate, int channels,
                                      const std::vector<std::int16_t>& samples);

void WriteBytes(const QString& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadBytes(const QString& path);

// Runs a program with an argument list; false when it is missing, fails or times out.
bool RunEncoder(const QString& program, const QStringList& arguments);
bool HaveProgram(const QString& program);

}  // namespace audiofixtures
