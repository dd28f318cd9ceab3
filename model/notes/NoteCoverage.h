#pragma once
// The notes of one key that cover a grid step or a fine range, as found by the note store's
// coverage queries. Pointers into the store's note list: valid while its mutex is held.
#include <vector>

#include "model/notes/Note.h"

struct NoteCoverage {
  std::vector<Note*> starting;    // start in the step or range
  std::vector<Note*> ending;      // end in it
  std::vector<Note*> spanning;    // start before it and end after it
  std::vector<Note*> in_triplet;  // every covering note that holds a triplet

  bool Any() const {
    return !starting.empty() || !ending.empty() || !spanning.empty() || !in_triplet.empty();
  }
};
