#pragma once
// What a command-line run needs in memory, checked before any of its job is built: a start
// with too little ended in whatever asked first (the font measurement of the job's note names,
// a thread, the web engine that writes the PDF), with a crash or another problem's message.
// The figures are those the run's own check counts later.
#include <string>

#include "app/start/StartSong.h"

namespace start_memory {

// Address space the page engine takes to write a PDF: its script engine reserves some 8 GiB
// at once, and under a lower limit on the address space (ulimit -v) the page would end in a
// crash, a wait or a failed write (measured: runs go through from 8.6 GiB, none below 8.4).
constexpr double kPageEngineAddressSpace = 9.0 * 1024 * 1024 * 1024;

// What the start maps between these checks and its song's own check, beside the samples
// it holds by then: the application object, the job's folders and fonts, the processing
// thread's stack and allocator arena (153 MiB on headless runs of any length and thread count).
// Named with the song's need, so that a run given what the message asks passes that check too.
constexpr double kStartBytes = 192.0 * 1024 * 1024;

// The message for a run that cannot have what it needs (`text` is NOT_ENOUGH_MEMORY's, with
// %1 needed and %2 free), or the empty text. A run that opens a song is refused only where
// a song of no length cannot run on `least_threads` threads, the fewest it may be given, and
// is told the need of its own song on `threads`, the count it takes unless told fewer: where
// the header gives the length, what its decoder (a project's loader, a MIDI file's render) and
// its song's check need of the whole file, beside what the start maps; one that writes a PDF,
// the page engine's address space under such a limit.
std::string Shortfall(const std::string& text, const StartSong& song, int least_threads,
                      int threads, bool pdf);

}  // namespace start_memory
