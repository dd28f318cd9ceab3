/*
 * Resolves where a note lies on the grid and when it ends, with a valid triplet taking precedence
 * over the stored positions, and measures the span of a group by those resolved positions.
 */
#include "model/notes/Note.h"

const Triplet::Part* Note::TripletPart() const {
  if (!InTriplet()) return nullptr;
  const auto& parts = triplet->parts;
  // An index outside the parts, such as the default -1, falls back to the first part, so a valid
  // triplet needs at least one.
  if (triplet_index < 0 || size_t(triplet_index) >= parts.size()) return &parts.front();
  return &parts[size_t(triplet_index)];
}

const NotePosition& Note::StartPosition() const {
  const Triplet::Part* part = TripletPart();
  return part ? part->first : start;
}

const NotePosition& Note::StopPosition() const {
  const Triplet::Part* part = TripletPart();
  return part ? part->second : stop;
}

bool Note::InTriplet() const { return triplet && triplet->valid; }

double Note::StopTime() const {
  // Tests the pointer rather than InTriplet, so even an invalid triplet still supplies the end.
  if (triplet && stop_time == 0.0) return triplet->stop_time;
  return stop_time;
}

std::pair<NotePosition, NotePosition> NotesSpan(
    const std::vector<Note*>& notes, std::map<NotePosition, std::vector<Note*>>* by_start) {
  if (notes.empty()) return {NotePosition(), NotePosition()};  // no notes: two unset positions
  NotePosition earliest = notes.front()->StartPosition();
  NotePosition latest = notes.front()->StopPosition();
  for (Note* note : notes) {
    const NotePosition& s = note->StartPosition();
    const NotePosition& e = note->StopPosition();
    if (s < earliest) earliest = s;
    if (e > latest) latest = e;
    if (by_start) (*by_start)[s].push_back(note);
  }
  return {earliest, latest};
}
