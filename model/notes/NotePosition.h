#pragma once
// A point on the job's beat grid. Positions compare by fine index alone (sixths of a grid
// step), so two positions at the same fine index are equal whatever their times.
#include <cstdint>

struct NotePosition {
  double time = -1.0;           // seconds
  int32_t measure = -1;         // measure the position lies in
  int32_t step_in_measure = -1; // grid steps from that measure's start
  double step_seconds = -1.0;   // length of one grid step here, seconds
  int32_t grid_index = -1;      // grid steps from the first beat
  int64_t fine_index = -1;      // grid_index * 6 on the grid; triplet thirds fall between

  NotePosition() = default;
  NotePosition(double time, int32_t measure, int32_t step_in_measure, double step_seconds,
               int32_t grid_index, int64_t fine_index)
      : time(time),
        measure(measure),
        step_in_measure(step_in_measure),
        step_seconds(step_seconds),
        grid_index(grid_index),
        fine_index(fine_index) {}

  bool operator==(const NotePosition& o) const { return fine_index == o.fine_index; }
  bool operator!=(const NotePosition& o) const { return fine_index != o.fine_index; }
  bool operator<(const NotePosition& o) const { return fine_index < o.fine_index; }
  bool operator<=(const NotePosition& o) const { return fine_index <= o.fine_index; }
  bool operator>(const NotePosition& o) const { return fine_index > o.fine_index; }
  bool operator>=(const NotePosition& o) const { return fine_index >= o.fine_index; }
};
