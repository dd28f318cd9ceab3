#pragma once
// The notes and candidate notes of one job, placed on the job's beat grid, with an index per
// list by key and start grid step. Every operation holds the recursive mutex for its whole run
// and signals are emitted while it is held; the playback thread only tries the lock. Readers
// on other threads use the copying accessors (NotesCopy, CandidatesCopy) or hold Lock() while
// they read through a reference or pointer.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>

#include "model/beats/Beat.h"
#include "model/notes/Note.h"
#include "model/notes/NoteCoverage.h"
#include "model/notes/NotePosition.h"
#include "model/notes/SpectrogramArea.h"
#include "model/notes/Triplet.h"

class TranscriptionJob;
struct NoteRangeSettings;
struct SpectrogramAreaList;
struct TripletAssignment;
struct UndoRedoAction;

class NoteData : public QObject {
  Q_OBJECT

 public:
  // Per key, the notes of one list ordered by their stored start grid index.
  using KeyIndex = std::unordered_map<int, std::multimap<int, Note*>>;
  using NoteLock = std::unique_lock<std::recursive_mutex>;

  static constexpr int below_lowest_key_ = -1;  // treble_clef_start_key_idx: treble only
  static constexpr int above_highest_key_ = 88; // treble_clef_start_key_idx: bass only
  static constexpr int treble_only_start_key = below_lowest_key_;
  static constexpr int bass_only_start_key = above_highest_key_;
  static constexpr int fine_steps_per_step_ = 6;
  static constexpr float user_probability_ = 2.0f;

  // What a time before the job's first beat maps to. kClamp: the first beat. kLeadIn (the
  // job's own notes, which the editor shows): a grid point of the lead-in, the first beat's
  // interval repeated back to the job's start time, the grid the score writers extend the beats
  // with; only before a list that opens on a downbeat, else as kClamp. Such positions have
  // negative grid indices and measure -1.
  enum class BeforeFirstBeat { kClamp, kLeadIn };

  explicit NoteData(TranscriptionJob* job, BeforeFirstBeat before_first_beat = BeforeFirstBeat::kClamp);
  ~NoteData() override;

  // Locking for readers outside the operations below.
  NoteLock Lock() const { return NoteLock(mutex_); }
  NoteLock TryLock() const { return NoteLock(mutex_, std::try_to_lock); }

  // --- The store, its indexes and the beat grid ---
  // References to the lists: read them only while holding Lock() (or on the one thread that
  // changes the notes); NotesCopy and CandidatesCopy copy under the lock.
  const std::vector<Note>& Notes() const;
  const std::vector<Note>& Candidates() const;
  std::vector<Note> NotesCopy() const;
  std::vector<Note> CandidatesCopy() const;
  std::vector<Note*> AllNotes();
  std::vector<Note*> NotesAt(const std::set<size_t>& indices);
  // The ordered indices in the note list of the given notes; pointers not in it are skipped.
  std::set<size_t> IndicesOf(const std::vector<Note*>& notes) const;
  const KeyIndex& NoteIndex() const { return note_index_; }
  const KeyIndex& CandidateIndex() const { return candidate_index_; }

  int SmallestNotesPerQuarter() const;
  int SetSmallestNotesPerQuarter(int value);
  void RestoreSmallestNotesPerQuarter(int value);
  int MinSmallestNotesPerQuarter() const;
  int CurrentGroup() const;

  void SetNotes(const std::vector<Note>& candidates, const std::vector<Note>& notes);
  // Replace one list wholesale (undo); both reindex the replaced list.
  void SetNoteList(const std::vector<Note>& notes);
  void SetCandidates(const std::vector<Note>& candidates);
  void Clear();

  void UpdateBeatGrid();
  // Grid index of a beat of the job's current list; -1 for one the grid does not know.
  int GridIndexOfBeat(const Beat* beat) const;
  NotePosition EndPosition() const;
  // The earliest position a note can start at: the lead-in's first grid point, else the first beat.
  NotePosition FirstPosition() const;
  // Grid steps of the lead-in before the first beat; 0 without one.
  int LeadInSteps() const;
  const Beat* BeatAtTime(double time) const;
  double StepSeconds(const Beat* beat, const Beat* next) const;
  NotePosition PositionAtGrid(int grid_index, const Beat* from) const;
  // mode 0: a start (never on the last beat), 1: a stop (never on grid 0), 2: the floor.
  NotePosition PositionAtTime(double time, int mode, const Beat** beat_out = nullptr) const;
  NotePosition PositionAtOrBefore(double time) const;

  void SetStopPosition(double stop_time, Note& note);
  void UpdateOpenStops();
  void RecomputePositions(const SpectrogramArea& area);
  void RepositionNotes(const std::set<size_t>& note_idxs);

  void IndexNotes(std::vector<Note>& list, KeyIndex& index);
  void Unindex(const Note& note, KeyIndex& index);
  Note* FindNote(const KeyIndex& index, int key, int grid_index) const;
  void RebuildFromIndex(const KeyIndex& index, std::vector<Note>& list);

  void CoverageAtStep(int key, int grid_index, NoteCoverage* out);
  void CoverageInRange(int key, int64_t fine_start, int64_t fine_stop,
                       const std::set<Note*>& excluded, NoteCoverage* out);
  std::set<size_t> NotesNearBeats(const std::set<size_t>& beat_idxs);

  // --- Note edits ---
  std::set<size_t> AddNotes(const std::vector<Note>& notes, bool adapt_thresholds);
  void RemoveNotes(const std::set<size_t>& indices, bool adapt_thresholds);
  void EraseNotes(const std::set<size_t>& indices, std::vector<Note>& list, KeyIndex& index);
  void AbsorbCandidates(const std::set<size_t>& indices);
  void ReturnAbsorbedCandidates(const std::set<size_t>& indices);
  void TrimOverlaps(const std::set<size_t>& indices);
  void RemoveDuplicates();
  void SetStartPosition(size_t index, const NotePosition& position);
  void SetStopTimes(const std::vector<std::pair<double, size_t>>& entries);
  void SetGroup(const std::set<size_t>& indices, int group);
  void SetLocked(const std::set<size_t>& indices, bool locked);
  void SetVolume(size_t index, int volume);
  bool ToggleNoteAt(const NotePosition& position, int key, double stop_time);
  std::pair<NotePosition, NotePosition> EdgeDragLimits(const Note& note, bool stop_edge);
  std::set<size_t> FindNoteIdxs(const std::vector<Note>& copies);

  // --- Triplets ---
  std::set<int> TripletLengths() const;
  std::unordered_map<const Triplet*, std::vector<Note*>> GroupByTriplet(
      const std::vector<Note*>& notes) const;
  void ValidateTriplets(const SpectrogramArea& area);
  void SetTriplets(const std::vector<TripletAssignment>& entries);
  std::shared_ptr<UndoRedoAction> MakeTripletAction(const std::vector<Note*>& selected,
                                                    bool apply);
  void ClearTriplets(const std::set<const Triplet*>& triplets);

  // --- Candidates and note thresholds ---
  void StartThresholdSession(const SpectrogramAreaList& areas);
  void ApplyThresholdSlider(const SpectrogramAreaList& areas, double x);
  void FinishThresholdSlider();
  void ResetThresholdSession();
  void AdaptThresholdsForAdded(const std::vector<Note>& added, std::vector<Note>& work);
  std::set<size_t> AdaptThresholdsForRemoved(const std::set<size_t>& indices);

  // --- Export note range and staves (on a writer's own copy) ---
  void ApplyNoteRange(const NoteRangeSettings& range);
  std::vector<int> Staves();
  bool HasStaff(int kind);
  std::vector<Note*> NotesForStaff(int kind);

  // --- Moving and cloning ---
  bool NotesCanMove(const std::set<size_t>& indices, int key_delta, int grid_delta, bool clone);
  std::vector<Note> ShiftNotes(const std::vector<Note>& copies, int key_delta, int grid_delta,
                               bool final);
  std::set<size_t> MoveOrCloneNotes(const std::set<size_t>& indices, int key_delta,
                                    int grid_delta, bool clone, bool final);

 signals:
  void DataChanged();
  void RedrawNoteIdxs(std::set<size_t> note_idxs);
  void NotesChanged();
  void NotesModified();
  void LogStep(QString text);
  void SmallestNotesPerQuarterChanged();

 private:
  // The notes of one key in index order; an empty map for a key without notes.
  static const std::multimap<int, Note*>& KeyNotes(const KeyIndex& index, int key);
  // Throws std::out_of_range unless every index names a note.
  void CheckIndices(const std::set<size_t>& indices) const;
  size_t IndexOfNote(const Note* note) const { return size_t(note - notes_.data()); }
  void MarkUnsaved();
  // Grid index of a beat; beats the grid does not know count as grid 0.
  int Grid(const Beat* beat) const;
  const std::vector<Beat>* JobBeats() const;
  bool HasGrid() const;

  BeforeFirstBeat before_first_beat_;
  bool threshold_drag_active_ = false;
  int current_group_ = 1;
  mutable std::recursive_mutex mutex_;
  TranscriptionJob* job_;
  int smallest_notes_per_quarter_ = 4;
  std::vector<Note> notes_;
  std::vector<Note> candidates_;
  KeyIndex note_index_;
  KeyIndex candidate_index_;
  std::unordered_map<const Beat*, int> beat_grid_;
  int threshold_shift_ = 0;
  std::vector<Note> fixed_candidates_;
  std::vector<Note> fixed_notes_;
  std::vector<Note> adjustable_candidates_;
  std::vector<Note> adjustable_notes_;
  // The lists as the slider drag found them, restored in their own order when it ends.
  std::vector<Note> drag_start_notes_;
  std::vector<Note> drag_start_candidates_;
};
