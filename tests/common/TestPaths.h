#pragma once
// Folders that tests read fixtures from or write scratch files into.
#include <QString>

namespace testpaths {
QString SourceDir();  // the checkout
QString SharedDir();  // the shared data folder beside the checkout (schemas, models)
QString BinaryDir();  // the build folder
}  // namespace testpaths
