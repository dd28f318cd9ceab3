#pragma once
// One undoable edit: its kind, the parameters its redo needs and a snapshot of everything an
// edit can change, taken when the action is made. Always held by std::shared_ptr; the maker
// fills in the parameters after construction. Made and used on the main thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "model/beats/Beat.h"
#include "model/notes/KeyThresholds.h"
#include "model/notes/Note.h"
#include "model/notes/NotePosition.h"
#include "model/notes/Triplet.h"

class TranscriptionJob;

// The kinds of edit; the name of each is also the text logged for its steps.
enum ActionType : int32_t {
  INITIALIZE = 0,
  CHANGE_NOTES = 1,
  NOTE_SET_START_TIME = 2,
  NOTE_SET_STOP_TIME = 3,
  NOTE_SET_GROUP = 4,
  NOTE_SET_LOCK = 5,
  NOTE_SET_VOLUME = 6,
  MOVE_OR_CLONE_NOTES = 7,
  SMALLEST_NOTES_PER_QUARTER = 8,
  SET_TRIPLETS = 9,
  BEAT_MOVE = 10,
  DOUBLE_MEASURES = 11,
  HALVE_MEASURES = 12,
  DELETE_MEASURE = 13,
  SHIFT_BEATS = 14,
  SET_BEATS = 15,
  TIME_SIGNATURE_TOP = 16,
  TIME_SIGNATURE_BOTTOM = 17,
  TEMPO = 18,
  KEY_SIGNATURE = 19,
};

// "CHANGE_NOTES" and so on; "UNKNOWN" for a code outside the table.
const char* ActionTypeName(ActionType type);

// One entry of a SET_TRIPLETS action: these notes play third `triplet_index` of `triplet`;
// index -1 and a null triplet clear the notes' triplets.
struct TripletAssignment {
  std::set<size_t> note_idxs;
  int triplet_index = -1;
  std::shared_ptr<Triplet> triplet;
};

// A change of one beat value (top, bottom, tempo or key).
struct BeatValueChange {
  int value = 0;
  int old_value = 0;
  int beat_idx = 0;
};

struct BeatMoveParams {
  std::set<size_t> note_idxs;
  std::set<size_t> beat_idxs;
  double earlier_anchor = 0.0;
  double later_anchor = 0.0;
  bool rigid = false;
  double time = 0.0;  // the dragged beat's new time, seconds
  size_t beat_idx = 0;
};

struct NoteMoveParams {
  bool clone = false;
  int grid_delta = 0;
  int key_delta = 0;
  std::set<size_t> note_idxs;
};

struct UndoRedoAction {
  ActionType type = INITIALIZE;
  std::vector<Note> add_notes;                                   // CHANGE_NOTES
  std::set<size_t> remove_note_idxs;                             // CHANGE_NOTES
  std::vector<std::pair<NotePosition, size_t>> start_positions;  // NOTE_SET_START_TIME
  std::vector<std::pair<double, size_t>> stop_times;             // NOTE_SET_STOP_TIME
  std::vector<std::pair<int, std::set<size_t>>> groups;          // NOTE_SET_GROUP
  std::vector<std::pair<bool, std::set<size_t>>> locks;          // NOTE_SET_LOCK
  std::vector<TripletAssignment> triplets;                       // SET_TRIPLETS
  std::vector<BeatValueChange> time_signature_tops;
  std::vector<BeatValueChange> time_signature_bottoms;
  std::vector<BeatValueChange> tempos;
  std::vector<BeatValueChange> key_signatures;
  std::vector<std::pair<int, int>> smallest_notes_per_quarter_changes;  // (value, old value)
  std::vector<std::pair<bool, int>> double_measures;  // (all_following, measure index)
  std::vector<int> halve_measures;                    // measure index
  std::vector<int> delete_measures;                   // measure index
  std::vector<int> shift_beats;                       // direction
  std::vector<BeatMoveParams> beat_moves;
  std::vector<std::pair<int, size_t>> volumes;  // (volume, note index)
  std::vector<NoteMoveParams> note_moves;
  std::vector<Beat> new_beats;  // SET_BEATS

  // The snapshot that undo restores.
  std::vector<Beat> beats;
  std::vector<Note> notes;
  std::vector<Note> candidates;
  KeyThresholds key_thresholds;
  int smallest_notes_per_quarter = 4;

  bool adapt_thresholds = false;  // CHANGE_NOTES: passed to RemoveNotes and AddNotes

  // Takes the snapshot from the job (nothing without one); the notes are copied under the
  // note store's lock.
  UndoRedoAction(ActionType type, TranscriptionJob* job);
};
