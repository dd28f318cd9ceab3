#pragma once
// Folders that tests read fixtures from or write scratch files into.
#include <QString>

namespace testpaths {
QString SourceDir();  // the checkout
QString SharedDir();  // the shared data folder beside the checkout (schemas, models)
QString BinaryDir();  // the build folder
// A folder of this process's own for scratch files, removed when the process ends: two runs
// of one test executable at once do not write over each other's files.
QString ScratchDir();
}  // namespace testpaths
