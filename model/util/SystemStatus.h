#pragma once
// Facts about the machine and outside programs. Stateless; any thread may call them.
#include <QString>
#include <QStringList>

// Physical memory in MB (bytes / 1048576, truncated): available is what new allocations can
// still get without swapping, used = total - available. Each pointer may be null. Returns
// false and writes nothing when the status cannot be read.
bool MemoryStatusMb(int* used, int* available, int* total);

// Runs program with the given arguments (no shell, so nothing in them is interpreted), waits
// at most timeout_ms for it to end and returns its standard output, or its standard error
// when the output is empty. error_text, when given, receives the standard error. A program
// that cannot be started or does not end in time (it is killed) gives the empty text.
QString RunProcess(const QString& program, const QStringList& arguments,
                   QString* error_text = nullptr, int timeout_ms = 10000);
