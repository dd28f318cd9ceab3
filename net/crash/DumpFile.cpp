#include "net/crash/DumpFile.h"

#include "net/crash/DataFolderFile.h"

bool ReadRegularFile(const QString& path, QByteArray& bytes) { return ReadPlainFile(path, bytes); }
