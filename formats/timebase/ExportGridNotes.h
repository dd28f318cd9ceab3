#pragma once
// The notes both score writers write: a copy of the job's notes on the export grid. A grid
// step holds one start per key, and after beat edits or on a coarser grid two notes of one
// key may round to the same step. Such a note is not dropped: the later one starts on the
// next step where nothing of its key starts (before the key's next note and the grid's last
// beat), and the earlier one ends there if it lasted longer. Only where no step is left, or
// where both start at the same time (a doubled note), is the later note written as part of the
// earlier one, and that is listed for the user.
#include <string>
#include <vector>

class NoteData;
class TranscriptionJob;
struct Note;

// A note written as part of the note of its key before it.
struct MergedNote {
  int key = -1;             // as the job holds it, before the export's transposition
  double start_time = 0.0;  // seconds
};

// Puts `notes` into `export_notes` (a writer's own store, on the job it writes from) on a grid
// of `smallest_notes_per_quarter`, each note of a key that shares a start step with an earlier
// one moved on as above; returns the notes merged, in key and time order.
std::vector<MergedNote> PlaceOnExportGrid(NoteData& export_notes, const std::vector<Note>& notes,
                                          int smallest_notes_per_quarter);

// The notice that names the merged notes of the file at `path` with their measures as the
// window numbers them (`job` is the job itself, not a copy with lead-in beats), or, for an
// empty `path`, those of a score shown or (`printed`) printed from a file of the program's
// own; empty when none was merged.
std::string MergedNotesNotice(const TranscriptionJob& job, const std::vector<MergedNote>& merged,
                              const std::string& path, bool printed = false);
