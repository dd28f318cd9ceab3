#pragma once
// Writes a job's notes as a Standard MIDI File (format 1) at its MIDI output path: the tempo
// and time-signature map and the notes of group 0 on track 0, track g for the notes of group
// g, each note track opened by the instrument's name and program. Runs on the caller's thread
// (processing thread or window) and leaves the job unchanged.
#include <memory>

#include "formats/MessageFn.h"

class TranscriptionJob;

// Replaces the file atomically. When it cannot be written, message receives the
// FILE_WRITE_FAILED text followed by the path (not fatal), nothing is left at the path, and
// the result is false. Notes that had to be merged on the grid (ExportGridNotes.h) are named
// through notice once the file is written.
bool MidiExport(std::shared_ptr<TranscriptionJob> job, const MessageFn& message,
                const NoticeFn& notice = {});
