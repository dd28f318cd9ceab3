#pragma once
// The files a run may hold open at once, against what it needs. A thread's event loop that
// finds no descriptor left for its wake-up ends the whole process at once (GLib's rule), so
// what is foreseeable is checked before: the soft limit is raised toward the need where the
// hard limit allows, and a run that still falls short is refused with a message.
#include <QString>
#include <string>

namespace open_file_limit {

// The least any run needs (headless, one worker thread), checked before the start opens
// anything: more than the start needs to reach the check of its own run.
constexpr int kLeastRunNeeds = 24;

// What a run needs at once: `threads` worker threads, a window or not, a PDF to render,
// beside the descriptors it was started with.
int RunNeeds(bool window, int threads, bool pdf);

// The descriptors open now beyond the standard three: at the start, those the starting
// program left open to the run, which count against its limit too.
int OpenBeyondStandardStreams();

// The soft limit, raised toward `needed` as far as the hard limit lets it: the number of
// files the process may now hold open (a very large number when unlimited).
long AllowedFor(int needed);

// The message when `allowed` falls short of `needed`, from the table's text (%1 needed, %2
// allowed).
QString ShortText(const std::string& table_text, int needed, long allowed);

}  // namespace open_file_limit
