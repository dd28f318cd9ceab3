#pragma once
// Ends a QSaveFile write so that a short write anywhere replaces nothing.
#include <QSaveFile>

// Flushes, then commits. QSaveFile notices a failed write only inside write() itself: bytes
// still buffered that a full disk or a file-size limit cuts short at the closing flush would
// otherwise still be renamed over the old file. False, with the temporary file discarded,
// when any byte did not reach the file.
bool FlushAndCommit(QSaveFile& file);
