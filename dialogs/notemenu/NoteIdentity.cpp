/*
 * Takes a note's key and start when built and later searches the locked list from the front for a
 * note that still has both.
 */
#include "dialogs/notemenu/NoteIdentity.h"

#include "model/notes/Note.h"
#include "model/notes/NoteData.h"

NoteIdentity::NoteIdentity(const Note& note)
    : key_(note.key), start_fine_index_(note.StartPosition().fine_index), start_time_(note.start_time) {}

std::optional<size_t> NoteIdentity::Find(const NoteData& data) const {
  if (key_ < 0) return std::nullopt;
  auto lock = data.Lock();
  const std::vector<Note>& notes = data.Notes();
  for (size_t i = 0; i < notes.size(); ++i) {
    const Note& note = notes[i];
    if (note.key != key_) continue;
    const int64_t fine = note.StartPosition().fine_index;
    // A stored grid index is compared alone; without one, the candidate must lack one too and have
    // exactly the same start_time.
    if (start_fine_index_ >= 0 ? fine == start_fine_index_ : fine < 0 && note.start_time == start_time_)
      return i;
  }
  return std::nullopt;
}
