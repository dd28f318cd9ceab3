#pragma once
// The data folder's files that the crash reports use (the run logs, the dumps, their try
// counts, the "Crash reports" folder) are anyone's who can write there: a name is used only
// when it is a regular file with one link (a folder for a folder), opened without following
// a link and without waiting on a pipe. A link, a pipe or a hard link of such a name is left
// alone: never read, written through, replaced, moved into or removed.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <limits>

// An open file descriptor for reading, or -1 when the name is anything but such a file.
int OpenPlainFileToRead(const QString& path);

// Made (private) when missing, or an existing such file, emptied and made private; -1 else.
int OpenPlainFileToWrite(const QString& path);

// Up to most bytes of the file; false (bytes untouched) when it is no such file or cannot
// be read.
bool ReadPlainFile(const QString& path, QByteArray& bytes,
                   qint64 most = std::numeric_limits<int>::max() - 1);

// Written beside and renamed into place, when the name is missing or such a file.
bool SavePlainFile(const QString& path, const QByteArray& bytes);

// Removed only when it is such a file; true also when the name is missing.
bool RemovePlainFile(const QString& path);

// Whether the name is such a file (or free), looked at without following a link.
bool IsPlainFile(const QString& path);
bool IsMissingOrPlainFile(const QString& path);

// Renamed to a name that must be free: never replaces what stands there.
bool MoveWithoutReplacing(const QString& from, const QString& to);

// A folder of the data folder, opened without following a link: what moves into it goes
// into that very folder, even if its name is replaced meanwhile.
class PlainFolder {
 public:
  // Made first when missing, if make.
  PlainFolder(const QString& path, bool make);
  ~PlainFolder();
  PlainFolder(const PlainFolder&) = delete;
  PlainFolder& operator=(const PlainFolder&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // The file, keeping its name; never replaces a file of that name.
  bool MoveIn(const QString& from);
  // The names of the folder's plain files that match one of the patterns ("*" and "?").
  QStringList PlainFileNames(const QStringList& patterns) const;
  // The folder's plain file of that name to `to`, which must be free.
  bool MoveOut(const QString& name, const QString& to);

 private:
  int fd_ = -1;
};
