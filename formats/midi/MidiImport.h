#pragma once
// Turns a MIDI file, the job's input, into a job like a transcribed recording: the file's
// notes (ReadMidiNotes) and one channel of audio rendered from them with the piano samples,
// 0.1 s of lead before the first note and 0.1 s after the last stop, cut to the job's range.
// Runs on the processing thread in place of audio decoding; the notes stay only when the job
// finds notes.
#include <QString>
#include <memory>

#include "formats/MessageFn.h"

class TranscriptionJob;

// piano_sample_prefix: the path before "<key>.ogg" of the 88 piano samples; sample_rate:
// frames per second of the rendering (44100). Problems of the audio steps (too short) reach
// message. A file that is missing or damaged cancels the job, message receives the
// FILE_READ_FAILED text and the reason (which names the file), and the result is false. A
// file whose notes span more than the longest song (decodekit::kMaxSongSeconds) is not
// rendered: the job is cancelled, message receives the MIDI_TOO_LONG text with both spans,
// and the result is false; so is one whose render and analysis would need more memory than
// is free (NOT_ENOUGH_MEMORY, with both figures).
bool MidiImport(const QString& piano_sample_prefix, int sample_rate,
                std::shared_ptr<TranscriptionJob> job, const MessageFn& message);
