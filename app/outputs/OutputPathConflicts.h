#pragma once
// Output paths a command line must not be allowed to use: one that is the input (the
// recording would be overwritten by a score), one shared by two outputs (one would silently
// replace the other), and one that no file can be written to (a folder, a name inside a
// file, a disk device, a name that ends in a folder or is longer than the file system takes,
// a link into a folder that is not there), which would otherwise be found only after the
// whole transcription.
#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

struct NamedOutput {
  QString path;        // as given; empty when that output is not asked for
  bool is_project;     // the project file, which may replace the project it was read from
  int scratch_suffix_bytes = 0;  // what the writer adds to the name while it writes
};

// The PDF is first written as "<name>.download" by the page that makes it.
constexpr int kPdfScratchSuffixBytes = 9;

// The line to print when an output cannot be written or conflicts with the input or with
// another output, or the empty text when all can be written. Paths are compared after
// symbolic links are resolved, a link that points nowhere standing for the file it names.
QString OutputPathConflict(const QString& input, const std::vector<NamedOutput>& outputs);

// The line to print when an output's name, as read from the command line, no longer holds
// the bytes given for it (`given`: the arguments as the system passed them), or the empty
// text. Bytes that are not UTF-8 are replaced as arguments are read, and writing under the
// name read would make, or replace, another file.
QString OutputNameNotAsGiven(const QStringList& paths, const QList<QByteArray>& given);
