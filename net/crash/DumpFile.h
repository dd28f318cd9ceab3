#pragma once
// Reading a crash dump, or the log of the run that left it, for its upload. Only a regular
// file is read: a symbolic link of that name is never followed (another file's bytes would go
// to the service), even one put in its place after the folder was listed.
#include <QByteArray>
#include <QString>

// The whole file into bytes; false (bytes untouched) for a link, anything but a regular file
// with one link, or a file that cannot be read whole.
bool ReadRegularFile(const QString& path, QByteArray& bytes);
