#pragma once
// How a run of the AppImage update tool ended, as the updater road needs it.
#include <QString>

struct UpdateToolRun {
  // The updated image to start again; empty when the update did not complete.
  QString restart;
  // The tool could not start, crashed or exited with an error (not: the user stopped it).
  bool failed = false;
  // Its last lines of output, for the message that says the update failed.
  QString last_lines;
};

// How many of the tool's last lines the failure message shows.
constexpr int kUpdateFailureLines = 6;

// The last `count` lines of output that hold more than white space, joined by line feeds.
QString LastLines(const QString& output, int count);
