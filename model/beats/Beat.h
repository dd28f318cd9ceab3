#pragma once
// One beat of the job's time-ordered beat list. A value of 0 (time signature, tempo) or
// 1000 (key) means "unchanged from the beat before"; the list starts with a downbeat that
// carries all of them and ends with a downbeat that closes the last measure.
#include <cstdint>

struct Beat {
  static constexpr int32_t kUnchanged = 0;
  static constexpr int32_t kKeyUnchanged = 1000;

  int32_t number = 1;  // place in its measure from 1; 1 is a downbeat
  double time = 0.0;   // seconds from the start of the job's audio
  int32_t time_signature_top = kUnchanged;
  int32_t time_signature_bottom = kUnchanged;  // note value of one beat: 4 quarter, 8 eighth
  int32_t tempo = kUnchanged;                  // quarter notes per minute
  int32_t key_signature = kKeyUnchanged;       // fifths, -7..+7, negative for flats

  Beat() = default;
  Beat(int32_t number, double time, int32_t top = kUnchanged, int32_t bottom = kUnchanged,
       int32_t tempo = kUnchanged, int32_t key = kKeyUnchanged)
      : number(number),
        time(time),
        time_signature_top(top),
        time_signature_bottom(bottom),
        tempo(tempo),
        key_signature(key) {}
};

// Orders beats by time, for searching the list for the beat at a time.
inline bool BeatTimeLess(const Beat& a, const Beat& b) { return a.time < b.time; }
