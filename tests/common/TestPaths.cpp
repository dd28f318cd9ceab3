#include "common/TestPaths.h"

namespace testpaths {
QString SourceDir() { return QStringLiteral(PX_SOURCE_DIR); }
QString SharedDir() { return QStringLiteral(PX_SHARED_DIR); }
QString BinaryDir() { return QStringLiteral(PX_BINARY_DIR); }
}  // namespace testpaths
