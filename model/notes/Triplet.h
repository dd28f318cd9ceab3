#pragma once
// The span shared by the three notes of a triplet, divided into three equal thirds on whole
// fine steps. Immutable after construction and shared by std::shared_ptr; an invalid
// triplet (span not dividable) is still usable and simply keeps its constructor's pair.
#include <cstdint>
#include <utility>
#include <vector>

#include "model/notes/NotePosition.h"

struct Triplet {
  using Part = std::pair<NotePosition, NotePosition>;

  double start_time = 0.0;
  double stop_time = 0.0;
  bool valid = false;
  // The span is 4 * 2^(length_exponent - 1) grid steps; -1 when the span was not tried.
  int32_t length_exponent = -1;
  int32_t part_count = 3;
  std::vector<Part> parts;  // the thirds in time order, or the single constructor pair

  // fine_per_step: fine steps per grid step (the note store uses 6).
  Triplet(const NotePosition& start, const NotePosition& stop, int64_t fine_per_step = 6);

  // (start of the first part, stop of the last part).
  Part Span() const;

 private:
  void Divide(const NotePosition& start, const NotePosition& stop, int64_t fine_per_step);
};
