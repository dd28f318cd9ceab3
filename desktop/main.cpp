// Process entry: one AppRunner for the whole run; its result is the exit code. The PDF
// renderer, the updater window and the main window come from the dialogs and the window,
// which the core below them cannot name.
#include <QString>

#include "app/start/AppRunner.h"
#include "desktop/MainWindowStart.h"
#include "engine/audio/JobMemory.h"
#include "dialogs/viewer/ViewerPdfRenderer.h"

int main(int argc, char** argv) {
  job_memory::ReturnFreedMemoryPromptly();
  AppRunner runner{QString(), &RenderPdfThroughViewer, &StartMainWindow};
  runner.SetAppImageUpdater(&RunAppImageUpdater);
  return runner.Exec(argc, argv);
}
