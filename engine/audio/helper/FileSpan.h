#pragma once
// A span of a file's bytes, handed to the platform decoder as a file of its own: a form
// joined after an AIFF's first (`cat a.aiff b.aiff`), which it would not read on to.
#include <QFile>
#include <QIODevice>
#include <QString>

class FileSpan : public QIODevice {
 public:
  FileSpan(const QString& path, qint64 at, qint64 end) : file_(path), at_(at), end_(end) {}

  bool open(OpenMode mode) override;
  bool isSequential() const override { return false; }
  qint64 size() const override { return end_ - at_; }

 protected:
  qint64 readData(char* data, qint64 max) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QFile file_;
  qint64 at_, end_;
};
