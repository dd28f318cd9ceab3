#pragma once
// The files a run may hold open at once, against what it needs. A thread's event loop that
// finds no descriptor left for its wake-up ends the whole process at once (GLib's rule), so
// what is foreseeable is checked before: the soft limit is raised toward the need where the
// hard limit allows (OpenFilesAllowedFor), and a run that still falls short is refused with a
// message. A run is refused only for what it needs at that point, and every refusal names
// the most the run may need, so that the figure it names lets the run through.
#include <QString>
#include <string>

namespace open_file_limit {

// What a run needs at once: `threads` worker threads, a window or not, a PDF to render, and
// the platform decoder's helper while it runs, beside the descriptors it was started with.
int RunNeeds(bool window, int threads, bool pdf, bool platform_decoder);

// The least any run needs (headless, one worker thread, a decoder of our own), checked
// before the start opens anything: the start reaches the check of its own run with fewer.
int LeastRunNeeds();

// The descriptors open now beyond the standard three: at the start, those the starting
// program left open to the run, which count against its limit too.
int OpenBeyondStandardStreams();

// The message when `allowed` falls short of `needed`, from the table's text (%1 needed, %2
// allowed).
QString ShortText(const std::string& table_text, int needed, long allowed);

}  // namespace open_file_limit
