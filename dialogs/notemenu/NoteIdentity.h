#pragma once
// Names one note of a job's note list by what survives undo, redo and paste: its key and its
// start on the beat grid (a third of a triplet has its own fine index). Two notes of one key
// never start at the same grid point, so the pair finds the note again after the list was
// restored from a snapshot or reallocated. Without a beat grid the start time stands in.
#include <cstddef>
#include <cstdint>
#include <optional>

struct Note;
class NoteData;

class NoteIdentity {
 public:
  NoteIdentity() = default;
  explicit NoteIdentity(const Note& note);

  // The note's current index in the list, or nothing when no note matches. Takes the
  // store's lock.
  std::optional<size_t> Find(const NoteData& data) const;

 private:
  int key_ = -1;
  int64_t start_fine_index_ = -1;
  double start_time_ = 0.0;
};
