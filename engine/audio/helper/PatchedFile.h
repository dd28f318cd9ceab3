#pragma once
// A file as the platform decoder is handed it: a few of its bytes read otherwise, zero bytes
// put in, its end brought forward; nothing else changes.
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <utility>
#include <vector>

// Bytes read in place of the file's own, at each offset; none overlaps another.
using BytePatches = std::vector<std::pair<qint64, QByteArray>>;

struct FileView {
  BytePatches patches;       // at offsets in the file
  std::vector<qint64> pads;  // a zero byte before each of these offsets in the file, rising
  qint64 end = -1;           // the file's bytes from here on are left out; -1: none are
  bool Changes() const { return !patches.empty() || !pads.empty() || end >= 0; }
};

// The file at path as the view has it.
class PatchedFile : public QIODevice {
 public:
  PatchedFile(const QString& path, FileView view);

  bool open(OpenMode mode) override;
  void close() override;
  qint64 size() const override;
  bool isSequential() const override { return false; }

 protected:
  qint64 readData(char* data, qint64 max) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  // The patches over the file's bytes read from from, got of them, at data.
  void Patch(char* data, qint64 from, qint64 got) const;

  QFile file_;
  FileView view_;
  qint64 file_bytes_ = 0;  // of the file's own that the view holds
};
