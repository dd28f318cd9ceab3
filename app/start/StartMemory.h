#pragma once
// What a command-line run needs in memory, checked before any of its job is built: a start
// with too little ended in whatever asked first (the font measurement of the job's note names,
// a thread, the web engine that writes the PDF), with a crash or another problem's message.
// The figures are those the run's own check counts later.
#include <string>

namespace start_memory {

// Address space the page engine takes to write a PDF: its script engine reserves some 8 GiB
// at once, and under a lower limit on the address space (ulimit -v) the run ended in a crash,
// a wait or a failed write (runs came through at 8.6 to 9.0 GiB, and at none below 8.4).
constexpr double kPageEngineAddressSpace = 9.0 * 1024 * 1024 * 1024;

// The message for a run that cannot have what it needs (`text` is NOT_ENOUGH_MEMORY's, with
// %1 needed and %2 free), or the empty text. A run that transcribes (audio or MIDI) needs at
// least what a song of no length takes on `threads` threads; one that writes a PDF, the page
// engine's address space under such a limit.
std::string Shortfall(const std::string& text, bool transcribes, int threads, bool pdf);

}  // namespace start_memory
