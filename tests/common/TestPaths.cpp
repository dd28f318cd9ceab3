/*
 * Gives the folders fixed at build time, and a scratch folder.
 */
#include "common/TestPaths.h"

#include <QTemporaryDir>

namespace testpaths {
QString SourceDir() { return QStringLiteral(PX_SOURCE_DIR); }
QString SharedDir() { return QStringLiteral(PX_SHARED_DIR); }
QString BinaryDir() { return QStringLiteral(PX_BINARY_DIR); }
QString ScratchDir() {
  // Static, so one folder serves every call.
  static const QTemporaryDir folder(BinaryDir() + "/test_scratch-XXXXXX");
  return folder.path();
}
}  // namespace testpaths
