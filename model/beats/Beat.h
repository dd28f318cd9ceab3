#pragma once
// One beat of the job's time-ordered beat list. A value of 0 (time signature, tempo) or
// 1000 (key) means "unchanged from the beat before"; the list starts with a downbeat that
// carries all of them and ends with a downbeat that closes the last measure.
#include <cstddef>
#include <cstdint>
#include <vector>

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

// Whether two lists carry the same of everything a beat holds: an edit that leaves all of it
// changed nothing.
inline bool SameBeats(const std::vector<Beat>& a, const std::vector<Beat>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].number != b[i].number || a[i].time != b[i].time ||
        a[i].time_signature_top != b[i].time_signature_top ||
        a[i].time_signature_bottom != b[i].time_signature_bottom || a[i].tempo != b[i].tempo ||
        a[i].key_signature != b[i].key_signature) {
      return false;
    }
  }
  return true;
}
