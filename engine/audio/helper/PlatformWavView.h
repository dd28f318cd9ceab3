#pragma once
// A WAV file as the platform decoder is handed it: where its reading of a header falls short
// of the file, a few header bytes are read otherwise, and nothing else changes.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <utility>
#include <vector>

// Bytes read in place of the file's own, at each offset.
using HeaderPatches = std::vector<std::pair<qint64, QByteArray>>;

// What a WAV at path needs for the platform decoder to read it whole: a BW64 form type read
// as the RF64 one it is but for its name, and a data chunk of an odd size whose pad byte
// follows it counted with that byte (the platform decoder reads no audio at all from such a
// chunk, where a block codec's last partial block is passed over). None for other files.
HeaderPatches PlatformWavPatches(const QString& path);

class PatchedFile : public QFile {
 public:
  PatchedFile(const QString& path, HeaderPatches patches) : QFile(path), patches_(std::move(patches)) {}

 protected:
  qint64 readData(char* data, qint64 max) override;

 private:
  HeaderPatches patches_;
};
