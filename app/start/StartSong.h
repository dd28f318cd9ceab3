#pragma once
// The song a command line opens, as far as the start can tell before its job is made: the
// early memory checks (StartMemory.h) name its need where its header gives its length: an
// audio file's, a project's leading fields, a MIDI file's events.
#include <QCommandLineParser>

struct StartSong {
  bool opened = false;  // audio, MIDI or a project, taken to its song's check (not for -l)
  // The section the run takes, where the header tells it (a project's stored range, a MIDI
  // file's whole render); -1 otherwise.
  double seconds = -1;
  // Where the header tells them: the whole file's length, which the decoder decodes and the
  // run holds, whatever the section, and its rate and channel count (not for MIDI).
  double whole_seconds = -1;
  double sample_rate = 0;
  int channels = 0;
  // A project's audio: decoded whole from the file's stream, not planned by our decoders.
  bool stored_audio = false;
};

// Reads the header of the command line's source: a few kilobytes of audio, a project's first
// 64 KiB (ProjectSongHeader.h), a MIDI file whole (at most 16 MB, keeping only its tempos).
StartSong StartSongOf(const QCommandLineParser& parser);
