#pragma once
// Writes interleaved 16-bit samples as a PCM WAV file, replacing the file only when the
// whole of it has been written.
#include <QString>
#include <cstdint>
#include <vector>

bool WriteWav16(const QString& path, const std::vector<int16_t>& samples, int channels, int sample_rate,
                QString* error);
