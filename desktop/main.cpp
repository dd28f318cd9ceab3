// Process entry: one AppRunner for the whole run; its result is the exit code. The PDF
// renderer, the updater window and the main window come from the dialogs and the window,
// which the core below them cannot name.
#include <QString>
#include <cstdio>
#include <exception>
#include <new>

#include <unistd.h>

#include "app/start/AppRunner.h"
#include "desktop/MainWindowStart.h"
#include "engine/audio/JobMemory.h"
#include "engine/nn/BlasLibrary.h"
#include "dialogs/viewer/ViewerPdfRenderer.h"

namespace {

// Before the language files are read, the program's one text for it.
constexpr char kOutOfMemory[] = "Partivox ran out of memory. Try a shorter section or fewer processor cores.";

std::terminate_handler before_start = nullptr;

// The program's tables (the note network's kernels) are made before main: too little memory
// for them ends the start with the memory message, not with an abort that says nothing.
[[noreturn]] void EndStartWithoutMemory() {
  try {
    if (std::current_exception()) std::rethrow_exception(std::current_exception());
  } catch (const std::bad_alloc&) {
    std::puts(kOutOfMemory);
    std::fflush(stdout);
    _exit(1);
  } catch (...) {
  }
  if (before_start) before_start();
  std::abort();
}

struct StartWithoutMemory {
  StartWithoutMemory() { before_start = std::set_terminate(EndStartWithoutMemory); }
};

// First of the program's own statics.
__attribute__((init_priority(101))) StartWithoutMemory start_without_memory;

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate(before_start);
  blas_library::LoadWithOneThread();
  job_memory::ReturnFreedMemoryPromptly();
  try {
    AppRunner runner{QString(), &RenderPdfThroughViewer, &StartMainWindow};
    runner.SetAppImageUpdater(&RunAppImageUpdater);
    return runner.Exec(argc, argv);
  } catch (const std::bad_alloc&) {
    // Too little memory for the start itself, before the language files are read.
    std::puts(kOutOfMemory);
    return 1;
  }
}
