#pragma once
// The spectrogram CSV format: the bin frequencies (Hz) on the first line, the frame times
// (seconds) on the second, then one line per frame of every bin's magnitude. Values are
// separated by "," and written as QString::number(value, 'g', 6); each line ends in a line
// feed, and a line without values is left out. Pure functions, any thread.
#include <QByteArray>
#include <QIODevice>
#include <QString>

struct Spectrogram;

// Writes the whole file to device; false when a write failed.
bool WriteSpectrogramCsvTo(const Spectrogram& spectrogram, QIODevice& device);
// The whole file as bytes (tests, small spectrograms).
QByteArray SpectrogramCsvBytes(const Spectrogram& spectrogram);
// The name the file is written under: the one given, with ".csv" added when it lacks it,
// unless it names a device or a pipe, which is written into as it is, or ends in a folder.
QString SpectrogramCsvPath(const QString& given);
