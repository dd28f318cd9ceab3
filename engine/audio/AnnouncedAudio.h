#pragma once
// What a file the platform decoder is to read announces about itself, read from its header
// before any of it is decoded: the decoder resamples whatever it finds to 44100 Hz, so a
// header of a few bytes (an AIFF at 1 Hz) could otherwise make it hand back hours of audio.
// Pure reading of a few bytes; any thread.
#include <QString>
#include <cstdint>

struct AnnouncedAudio {
  bool known = false;       // the header was read (AIFF and AIFF-C for now)
  double sample_rate = 0;   // Hz
  std::int64_t channels = 0;
  std::int64_t frames = 0;  // per channel
};

// The announcement of an AIFF or AIFF-C file; known stays false for anything else.
AnnouncedAudio ReadAnnouncedAudio(const QString& path);

// The audio's length in seconds as announced, or -1 when the rate gives none.
double AnnouncedSeconds(const AnnouncedAudio& announced);
