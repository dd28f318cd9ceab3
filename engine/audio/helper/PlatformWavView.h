#pragma once
// A WAV file as the platform decoder is handed it: where its reading of a header falls short
// of the file, a few header bytes are read otherwise, a pad byte its writer left out is put
// back, and the bytes after the audio are left out; nothing else changes.
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <utility>
#include <vector>

// Bytes read in place of the file's own, at each offset.
using HeaderPatches = std::vector<std::pair<qint64, QByteArray>>;

struct PlatformWavView {
  HeaderPatches patches;     // at offsets in the file
  std::vector<qint64> pads;  // a zero byte before each of these offsets in the file, rising
  qint64 end = -1;           // the file's bytes from here on are left out; -1: none are
  bool Changes() const { return !patches.empty() || !pads.empty() || end >= 0; }
};

// What a WAV at path needs for the platform decoder to read it whole: a BW64 form type read
// as the RF64 one it is but for its name; a data chunk of an odd size whose pad byte
// follows it counted with that byte (the platform decoder reads no audio at all from such a
// chunk, where a block codec's last partial block is passed over); the pad byte of an odd
// chunk before the data where its writer left it out (the decoder would look for the next
// chunk a byte late); and the file's end at the data chunk's, since whatever follows (a few
// stray bytes, an empty data chunk) can stop it reading any audio. Nothing for other files.
PlatformWavView PlatformWavViewOf(const QString& path);

// The file at path as the view has it.
class PatchedFile : public QIODevice {
 public:
  PatchedFile(const QString& path, PlatformWavView view) : file_(path), view_(std::move(view)) {}

  bool open(OpenMode mode) override;
  void close() override;
  qint64 size() const override;
  bool isSequential() const override { return false; }

 protected:
  qint64 readData(char* data, qint64 max) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QFile file_;
  PlatformWavView view_;
  qint64 file_bytes_ = 0;  // of the file's own that the view holds
};
