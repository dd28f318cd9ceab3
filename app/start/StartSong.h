#pragma once
// The song a command line opens, as far as the start can tell before its job is made: the
// early memory checks (StartMemory.h) name its need where its header gives its length.
#include <QCommandLineParser>

struct StartSong {
  bool opened = false;  // audio, MIDI or a project, taken to its song's check (not for -l)
  double seconds = -1;  // the section the run takes, where the header tells it; -1 otherwise
  // Where the header tells them: the whole file's length, which the decoder decodes and the
  // run holds, whatever the section, and its rate and channel count.
  double whole_seconds = -1;
  double sample_rate = 0;
  int channels = 0;
};

// Reads the header of the command line's source, a few kilobytes, where it is audio.
StartSong StartSongOf(const QCommandLineParser& parser);
