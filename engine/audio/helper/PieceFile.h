#pragma once
// A stream made of pieces of a file and bytes of its own, handed to the platform decoder in
// the file's place: the program's stream that reads on past damage in the middle of the file.
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <vector>

struct FilePiece {
  qint64 from = 0, to = 0;  // the file's bytes, where bytes is empty
  QByteArray bytes;
};

// The pieces of "FROM-TO", "=HEX", "ZCOUNT" (that many zeros) and "FHHCOUNT" (that many of the
// byte of hex HH) joined by commas; false where the text is not that.
bool ReadPieces(const QString& text, std::vector<FilePiece>& pieces);

class PieceFile : public QIODevice {
 public:
  PieceFile(const QString& path, std::vector<FilePiece> pieces)
      : file_(path), pieces_(std::move(pieces)) {}

  // False where a piece lies past the end of the file.
  bool open(OpenMode mode) override;
  bool isSequential() const override { return false; }
  qint64 size() const override { return size_; }

 protected:
  qint64 readData(char* data, qint64 max) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QFile file_;
  std::vector<FilePiece> pieces_;
  qint64 size_ = 0;
};
