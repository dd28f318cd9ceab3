#pragma once
// One stretch of a staff between two neighbouring boundaries (bar lines, note starts and
// stops, triplet thirds) during which the same notes sound: a rest, a note or a chord. Plain
// value record; the notes point into the sheet writer's own note copy, which outlives it.
#include <cstdint>
#include <set>
#include <vector>

#include "formats/sheet/NoteType.h"
#include "model/notes/Note.h"
#include "model/notes/NotePosition.h"

struct NoteEvent {
  NotePosition start;
  NotePosition stop;                      // the next boundary, or the end of the beat grid
  const NoteType* triplet_type = nullptr;  // the type of the triplet third beginning here
  int32_t triplet_index = -1;             // which third (0, 1, 2) begins here; -1 for none
  std::vector<Note*> notes;               // carried-over notes first, then new ones
  std::set<Note*> tie_start_notes;        // notes that go on past stop
  std::set<Note*> tie_stop_notes;         // notes that began before start

  // Length in divisions: one fine grid step is one division.
  int64_t Length() const { return stop.fine_index - start.fine_index; }
};
