#pragma once
// Output paths a command line must not be allowed to use: one that is the input (the
// recording would be overwritten by a score), one shared by two outputs (one would silently
// replace the other), and one that no file can be written to (a folder, a name inside a
// file, a disk device), which would otherwise be found only after the whole transcription.
#include <QString>
#include <vector>

struct NamedOutput {
  QString path;        // as given; empty when that output is not asked for
  bool is_project;     // the project file, which may replace the project it was read from
};

// The line to print when an output cannot be written or conflicts with the input or with
// another output, or the empty text when all can be written. Paths are compared after
// symbolic links are resolved, a link that points nowhere standing for the file it names.
QString OutputPathConflict(const QString& input, const std::vector<NamedOutput>& outputs);
