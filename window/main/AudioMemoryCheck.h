#pragma once
// Whether there is memory enough to process a song of a given length: a fixed estimate per
// second of audio, doubled after a run that crashed (it may have run out of memory).
#include <QString>
#include <cstdint>

struct AudioMemoryCheck {
  double available_per_second = 0.0;  // MB of free memory per second of audio
  int64_t required_mb = 0;
  bool too_little = false;
  // Says what is missing; empty when there is enough.
  QString detail;
};

AudioMemoryCheck CheckAudioMemory(double duration_seconds, int available_mb, bool crash_found);
