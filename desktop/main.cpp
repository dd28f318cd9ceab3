// Process entry: one AppRunner for the whole run; its result is the exit code. The PDF
// renderer, the updater window and the main window come from the dialogs and the window,
// which the core below them cannot name.
#include <QString>
#include <cstdio>
#include <new>

#include "app/start/AppRunner.h"
#include "desktop/MainWindowStart.h"
#include "engine/audio/JobMemory.h"
#include "engine/nn/BlasLibrary.h"
#include "dialogs/viewer/ViewerPdfRenderer.h"

int main(int argc, char** argv) {
  blas_library::LoadWithOneThread();
  job_memory::ReturnFreedMemoryPromptly();
  try {
    AppRunner runner{QString(), &RenderPdfThroughViewer, &StartMainWindow};
    runner.SetAppImageUpdater(&RunAppImageUpdater);
    return runner.Exec(argc, argv);
  } catch (const std::bad_alloc&) {
    // Too little memory for the start itself, before the language files are read.
    std::puts("Partivox ran out of memory. Try a shorter section or fewer processor cores.");
    return 1;
  }
}
