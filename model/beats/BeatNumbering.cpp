/*
 * Checks that a beat list counts through its measures without gaps.
 */
#include "model/beats/BeatNumbering.h"

#include <cstddef>

bool BeatsCountInMeasures(const std::vector<Beat>& beats, int32_t max_per_measure) {
  if (beats.empty()) return true;
  if (beats.front().number != 1 || beats.back().number != 1) return false;
  for (size_t i = 1; i < beats.size(); ++i) {
    const int32_t number = beats[i].number;
    if (number == 1) continue;
    // With a maximum of 3, 1 2 3 1 passes, while 1 3 1 fails at the 3.
    if (number != beats[i - 1].number + 1 || number > max_per_measure) return false;
  }
  return true;
}
