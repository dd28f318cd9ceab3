#pragma once
// What an audio file announces about itself, read from its header (and for Ogg its last
// page) before any of it is decoded: a recording longer than the program transcribes is
// refused at once rather than after reading gigabytes, and the platform decoder, which
// resamples whatever it finds to 44100 Hz, is not handed a header of a few bytes (an AIFF at
// 1 Hz) that would make it hand back hours of audio. Reads a few kilobytes (the frame
// headers of an MP3 without a frame count); any thread.
#include <QString>
#include <cstdint>
#include <vector>

// A form joined after an AIFF's first (`cat a.aiff b.aiff`), each where the one before ends.
struct JoinedForm {
  qint64 at = 0;  // its bytes: [at, end), end where its size says or the file's end
  qint64 end = 0;
  double seconds = -1;       // what it announces, -1 when it announces no length
  bool same_format = false;  // the first form's channels and rate
};

struct AnnouncedAudio {
  bool known = false;       // the header was read: it gives a rate and a channel count
  double sample_rate = 0;   // Hz
  std::int64_t channels = 0;
  std::int64_t frames = -1;  // per channel; -1 when the header gives no length
  // The header's length is one its writer left unfilled (engine/decodekit/UnwrittenSizes.h):
  // frames is -1, and a length another decoder draws from the same header means nothing.
  bool length_unwritten = false;
  std::vector<JoinedForm> joined;  // an AIFF's
};

// The announcement of a WAV, AIFF or AIFF-C, FLAC, WavPack, Musepack, MP3 (a Xing, Info or
// VBRI frame count, or else its frames counted), Ogg Vorbis or Opus file, told by its content
// (or its name) as the decoders tell it; known stays false for anything else.
AnnouncedAudio ReadAnnouncedAudio(const QString& path);
// The same for the file that begins offset bytes into path's (one joined after another's
// song), told by its content alone.
AnnouncedAudio ReadAnnouncedAudioAt(const QString& path, qint64 offset);

// The audio's length in seconds as announced, or -1 when the header gives none.
double AnnouncedSeconds(const AnnouncedAudio& announced);
