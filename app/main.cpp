// Process entry: one AppRunner for the whole run; its result is the exit code. The PDF
// renderer comes from the dialogs, which the core below them cannot name.
#include <QString>

#include "app/AppRunner.h"
#include "dialogs/viewer/ViewerPdfRenderer.h"

int main(int argc, char** argv) {
  AppRunner runner{QString(), &RenderPdfThroughViewer};
  return runner.Exec(argc, argv);
}
