#pragma once
// Where an output goes. A regular file, or a new one, is replaced only by a complete new
// file: the bytes go to a temporary file beside it, renamed over it once all are on disk. A
// character device or a named pipe (/dev/null to throw an output away, a pipe to another
// program) is written straight into, since a rename would put a regular file in its place
// (as root, over the system's own /dev/null). Nothing else (a folder, a disk device, a
// socket) is ever written.
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <memory>

enum class OutputKind {
  kFile,        // a regular file, or nothing yet (a link that points nowhere included)
  kStream,      // a character device or a named pipe
  kUnwritable,  // a folder, a disk device, a socket
};

// What the path names, links followed.
OutputKind OutputKindOf(const QString& path);

class OutputFile {
 public:
  explicit OutputFile(const QString& path);

  // False when the output cannot be written; a pipe that no program reads is one such, as
  // it would otherwise hold the writer for ever.
  bool Open();
  QIODevice& Device();
  // True when every byte arrived: a file is then renamed over the old one; on failure the
  // old file stays as it was.
  bool Commit();
  // Gives the write up: a file keeps what it held, a device or pipe has had what was written.
  void Cancel();

 private:
  QString path_;
  std::unique_ptr<QSaveFile> file_;
  std::unique_ptr<QFile> stream_;
};

// The whole of bytes written to path through an OutputFile.
bool WriteOutput(const QString& path, const QByteArray& bytes);

struct stat;
// A descriptor opened without waiting, kept only when the file it opened is one keep takes,
// then made to wait as usual; else closed, and -1. Checked on the open file itself, so
// nothing can be swapped in between.
int KeepOpenIf(int fd, bool (*keep)(const struct stat& info));
