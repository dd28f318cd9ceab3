#pragma once
// Processes a test run started and left running: they carry the run's mark in their
// environment (every child inherits it) and are no longer descendants of the run, as a
// program started detached is not.
#include <QByteArray>
#include <QString>
#include <sys/types.h>
#include <vector>

namespace leftprocesses {

// Gives this process a mark of its own ("PX_TEST_RUN=<pid>-<time>") that its children inherit.
QByteArray MarkThisRun();
// The processes that carry `mark` and do not descend from this one.
std::vector<pid_t> Find(const QByteArray& mark);
QString NameOf(pid_t pid);

}  // namespace leftprocesses
