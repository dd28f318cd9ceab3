/*
 * Splits a span into three equal parts on fine steps and gives each part a grid range that
 * encloses it. The constructor stores the undivided pair first, and Divide replaces it only after
 * every check has passed.
 */
#include "model/notes/Triplet.h"

namespace {
// Rounds towards minus infinity, where plain division rounds towards zero: -7 / 6 gives -2 here,
// not -1.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }
}  // namespace

Triplet::Triplet(const NotePosition& start, const NotePosition& stop, int64_t fine_per_step)
    : start_time(start.time), stop_time(stop.time), parts{{start, stop}} {
  Divide(start, stop, fine_per_step);
}

Triplet::Part Triplet::Span() const { return {parts.front().first, parts.back().second}; }

void Triplet::Divide(const NotePosition& s, const NotePosition& e, int64_t k) {
  if (!(s < e)) return;
  const int32_t measure_gap = e.measure - s.measure;
  if (measure_gap > 1 || (measure_gap == 1 && e.step_in_measure > 0)) return;

  // The span must be 4, 8, 16 ... grid steps long.
  const int64_t steps = int64_t(e.grid_index) - s.grid_index;
  // Doubles until the span is reached: 8 steps give exponent 2, while 12 steps overshoot to 16 and
  // are refused.
  int64_t length = 4;
  length_exponent = 1;
  while (length < steps) {
    length *= 2;
    ++length_exponent;
  }
  if (length != steps) return;

  const int64_t fine_span = e.fine_index - s.fine_index;
  if (fine_span % part_count != 0) return;
  const int64_t third = fine_span / part_count;

  valid = true;
  parts.clear();
  NotePosition prev = s;
  for (int i = 1; i <= part_count; ++i) {
    // With k = 6 and a span from grid step 0 to 4, the fine cuts are 8 and 16. Stops round up and
    // starts round down, so the parts cover grid steps 0-2, 1-3 and 2-4 and overlap on the grid,
    // though not in fine steps.
    const int64_t fine = s.fine_index + i * third;
    const int32_t grid_up = int32_t(CeilDiv(fine, k));
    NotePosition part_stop(s.time + i * (e.time - s.time) / part_count, s.measure,
                           s.step_in_measure + grid_up - s.grid_index, 0.0, grid_up, fine);
    NotePosition part_start = prev;
    part_start.grid_index = int32_t(FloorDiv(prev.fine_index, k));
    part_start.step_in_measure = s.step_in_measure + part_start.grid_index - s.grid_index;
    parts.emplace_back(part_start, part_stop);
    prev = part_stop;
  }
}
