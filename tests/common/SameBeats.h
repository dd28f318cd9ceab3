#pragma once
// Whether two beat lists carry the same of everything a beat holds, for telling whether an
// edit changed the beats.
#include <cstddef>
#include <vector>

#include "model/beats/Beat.h"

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
