#pragma once
// Output paths a command line must not be allowed to use: one that is the input (the
// recording would be overwritten by a score) or one shared by two outputs (one would
// silently replace the other).
#include <QString>
#include <vector>

struct NamedOutput {
  QString path;        // as given; empty when that output is not asked for
  bool is_project;     // the project file, which may replace the project it was read from
};

// The line to print when the outputs conflict with the input or with one another, or the
// empty text when they do not. Paths are compared after symbolic links are resolved.
QString OutputPathConflict(const QString& input, const std::vector<NamedOutput>& outputs);
