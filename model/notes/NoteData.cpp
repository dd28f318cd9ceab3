/*
 * Keeps the notes and candidates of a job and converts their times in seconds into positions on a
 * grid derived from the job's beats. Replacing both lists or changing the resolution leads to
 * UpdateBeatGrid, which gives each beat a grid index and has RecomputePositions place the notes
 * and refill the key indexes. The indexes and the beat map hold raw addresses of list elements, so
 * they have to be rebuilt whenever the note lists or the beat list are reallocated. The public
 * operations call one another with the lock held, which is why the mutex is recursive.
 */
#include "model/notes/NoteData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

#include "model/job/TranscriptionJob.h"

namespace {

// As far back as the score writers extend the beats: about half an hour at the slowest tempos.
constexpr int kMaxLeadInBeats = 4096;

}  // namespace

NoteData::NoteData(TranscriptionJob* job, BeforeFirstBeat before_first_beat)
    : before_first_beat_(before_first_beat), job_(job) {}

NoteData::~NoteData() = default;

// ---------------------------------------------------------------------------------------------
// Lists and indexes

const std::vector<Note>& NoteData::Notes() const {
  NoteLock lock(mutex_);
  return notes_;
}

const std::vector<Note>& NoteData::Candidates() const {
  NoteLock lock(mutex_);
  return candidates_;
}

std::vector<Note> NoteData::NotesCopy() const {
  NoteLock lock(mutex_);
  return notes_;
}

std::vector<Note> NoteData::CandidatesCopy() const {
  NoteLock lock(mutex_);
  return candidates_;
}

// Notes come first, then candidates. The pointers last only until either list is resized or
// replaced.
std::vector<Note*> NoteData::AllNotes() {
  NoteLock lock(mutex_);
  std::vector<Note*> all;
  all.reserve(notes_.size() + candidates_.size());
  for (Note& note : notes_) all.push_back(&note);
  for (Note& note : candidates_) all.push_back(&note);
  return all;
}

std::vector<Note*> NoteData::NotesAt(const std::set<size_t>& indices) {
  NoteLock lock(mutex_);
  std::vector<Note*> result;
  result.reserve(indices.size());
  // Results follow ascending index order, and at() throws std::out_of_range for an index past the
  // list.
  for (size_t i : indices) result.push_back(&notes_.at(i));
  return result;
}

std::set<size_t> NoteData::IndicesOf(const std::vector<Note*>& notes) const {
  NoteLock lock(mutex_);
  std::set<size_t> indices;
  // Subtracting addresses gives the list index because a vector is contiguous; candidates and
  // copied notes fall outside the range. A note passed twice yields one index.
  const Note* first = notes_.data();
  for (const Note* note : notes)
    if (note >= first && note < first + notes_.size()) indices.insert(size_t(note - first));
  return indices;
}

const std::multimap<int, Note*>& NoteData::KeyNotes(const KeyIndex& index, int key) {
  // The shared empty map allows returning by reference without inserting an entry for an unknown
  // key, as operator[] would.
  static const std::multimap<int, Note*> kNone;
  auto found = index.find(key);
  return found == index.end() ? kNone : found->second;
}

void NoteData::CheckIndices(const std::set<size_t>& indices) const {
  // The set is ordered, so testing its largest index covers all of them.
  if (!indices.empty() && *indices.rbegin() >= notes_.size())
    throw std::out_of_range("note index " + std::to_string(*indices.rbegin()) + " of " +
                            std::to_string(notes_.size()));
}

void NoteData::MarkUnsaved() {
  if (job_) job_->SetHasUnsavedChanges(true, false);
}

// Entries are keyed by the stored start, not by a triplet's part, and point into the list's own
// storage. Adding to or erasing from the list afterwards calls for indexing it again.
void NoteData::IndexNotes(std::vector<Note>& list, KeyIndex& index) {
  NoteLock lock(mutex_);
  index.clear();
  // emplace puts equal grid indices after the existing ones, so list order is kept.
  for (Note& note : list) index[note.key].emplace(note.start.grid_index, &note);
}

// Locates the entry through the note's current key and start step, so it has to run before either
// changes. Matching by address picks the right note among several on one step; a note that is not
// indexed changes nothing.
void NoteData::Unindex(const Note& note, KeyIndex& index) {
  NoteLock lock(mutex_);
  auto key = index.find(note.key);
  if (key == index.end()) return;
  auto range = key->second.equal_range(note.start.grid_index);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == &note) {
      key->second.erase(it);
      return;
    }
  }
}

Note* NoteData::FindNote(const KeyIndex& index, int key, int grid_index) const {
  NoteLock lock(mutex_);
  auto notes = index.find(key);
  if (notes == index.end()) return nullptr;
  auto found = notes->second.find(grid_index);
  if (found == notes->second.end()) return nullptr;
  // find may return any of equal keys; the first in list order is the lower bound.
  return notes->second.lower_bound(grid_index)->second;
}

void NoteData::RebuildFromIndex(const KeyIndex& index, std::vector<Note>& list) {
  NoteLock lock(mutex_);
  // Copies into a separate vector because the entries may point into the very list being replaced.
  // Keys come in hash map order, the notes of one key by start step. Afterwards the index still
  // refers to the old storage, so the list must be indexed again before the next lookup.
  std::vector<Note> rebuilt;
  for (const auto& key : index)
    for (const auto& entry : key.second) rebuilt.push_back(*entry.second);
  list = std::move(rebuilt);
}

void NoteData::SetNotes(const std::vector<Note>& candidates, const std::vector<Note>& notes) {
  NoteLock lock(mutex_);
  notes_ = notes;
  candidates_ = candidates;
  // Index first: without beats the grid rebuild below leaves the indexes alone.
  IndexNotes(notes_, note_index_);
  IndexNotes(candidates_, candidate_index_);
  UpdateBeatGrid();
}

// Keeps the positions stored in the given notes: unlike SetNotes, it neither recomputes them from
// the times nor emits a signal.
void NoteData::SetNoteList(const std::vector<Note>& notes) {
  NoteLock lock(mutex_);
  notes_ = notes;
  IndexNotes(notes_, note_index_);
}

void NoteData::SetCandidates(const std::vector<Note>& candidates) {
  NoteLock lock(mutex_);
  candidates_ = candidates;
  IndexNotes(candidates_, candidate_index_);
}

// The beat grid and the resolution stay, so notes set later can be placed at once.
void NoteData::Clear() {
  NoteLock lock(mutex_);
  notes_.clear();
  candidates_.clear();
  note_index_.clear();
  candidate_index_.clear();
}

// ---------------------------------------------------------------------------------------------
// Grid size

int NoteData::SmallestNotesPerQuarter() const {
  NoteLock lock(mutex_);
  return smallest_notes_per_quarter_;
}

int NoteData::CurrentGroup() const {
  NoteLock lock(mutex_);
  return current_group_;
}

// Takes the largest lower number among the time signatures and divides it by four: 8 gives 2 steps
// per quarter, 16 gives 4, and anything below 4 gives 1. The loop stops at the shorter of the two
// lists. The -1 returned without a job never raises a positive setting.
int NoteData::MinSmallestNotesPerQuarter() const {
  NoteLock lock(mutex_);
  if (job_ == nullptr) return -1;
  const BeatsAnalyzer& analyzer = job_->beats_analyzer;
  if (analyzer.measures_.empty()) return 1;
  int largest_bottom = 0;
  for (size_t m = 0; m < analyzer.measures_.size() && m < analyzer.measure_time_signatures_.size();
       ++m)
    largest_bottom = std::max(largest_bottom, int(analyzer.measure_time_signatures_[m].second));
  return largest_bottom >= 4 ? largest_bottom / 4 : 1;
}

int NoteData::SetSmallestNotesPerQuarter(int value) {
  NoteLock lock(mutex_);
  // Compares the value as it would be after raising it to the minimum, so asking for 1 when the
  // minimum is 2 and already set does nothing. The raw value is stored, and UpdateBeatGrid raises
  // it where needed.
  if (std::max(value, MinSmallestNotesPerQuarter()) != smallest_notes_per_quarter_) {
    smallest_notes_per_quarter_ = value;
    UpdateBeatGrid();
    emit SmallestNotesPerQuarterChanged();
  }
  return smallest_notes_per_quarter_;
}

// Stores the value alone, without the minimum, a grid rebuild or a signal; positions keep the old
// resolution until UpdateBeatGrid runs.
void NoteData::RestoreSmallestNotesPerQuarter(int value) {
  NoteLock lock(mutex_);
  smallest_notes_per_quarter_ = value;
}

// ---------------------------------------------------------------------------------------------
// Beat grid and positions

const std::vector<Beat>* NoteData::JobBeats() const { return job_ ? &job_->beats : nullptr; }

// Two beats are the least that give an interval to measure steps in. The size comparison rejects a
// grid that is empty or was built for a list of another length. Like Grid, this takes no lock
// itself and relies on the caller holding it.
bool NoteData::HasGrid() const {
  const std::vector<Beat>* beats = JobBeats();
  return beats && beats->size() >= 2 && beat_grid_.size() == beats->size();
}

int NoteData::Grid(const Beat* beat) const {
  auto found = beat_grid_.find(beat);
  return found == beat_grid_.end() ? 0 : found->second;
}

int NoteData::GridIndexOfBeat(const Beat* beat) const {
  NoteLock lock(mutex_);
  auto found = beat_grid_.find(beat);
  return found == beat_grid_.end() ? -1 : found->second;
}

void NoteData::UpdateBeatGrid() {
  NoteLock lock(mutex_);
  const int minimum = MinSmallestNotesPerQuarter();
  if (smallest_notes_per_quarter_ < minimum) {
    smallest_notes_per_quarter_ = minimum;
    emit SmallestNotesPerQuarterChanged();
  }
  // Cleared before the early returns below, so a missing or mismatched beat list leaves HasGrid
  // false and the notes keep their old positions.
  beat_grid_.clear();
  const std::vector<Beat>* beats = JobBeats();
  if (beats == nullptr) return;
  const std::vector<double>& quarters = job_->beats_analyzer.beat_quarter_positions_;
  // A measure model of another list (not yet rebuilt) gives no grid at all.
  if (quarters.size() != beats->size()) return;
  // Rounds to the nearest step: with 4 steps per quarter, a beat at quarter 2.3 becomes int(9.2 +
  // 0.5) = 9.
  for (size_t i = 0; i < beats->size(); ++i)
    beat_grid_[&(*beats)[i]] = int(quarters[i] * smallest_notes_per_quarter_ + 0.5);
  RecomputePositions(SpectrogramArea());
}

// Divides the time between the job's start and the first beat by the step length of the first beat
// interval. With beats 0.5 s apart and 4 steps between them a step is 0.125 s, so 0.3 s of lead-in
// is 2.4 steps and rounds up to 3.
int NoteData::LeadInSteps() const {
  NoteLock lock(mutex_);
  if (before_first_beat_ != BeforeFirstBeat::kLeadIn || !HasGrid()) return 0;
  const std::vector<Beat>& beats = *JobBeats();
  if (beats.front().number != 1 || job_->beats_analyzer.measures_.empty()) return 0;
  const Beat* first = &beats.front();
  const double step = StepSeconds(first, first + 1);
  const double reach = first->time - job_->start_time;
  // Written as negated comparisons so that NaN also ends here. A nonzero result therefore
  // guarantees a positive step, which PositionAtTime relies on when it divides.
  if (!(step > 0.0) || !(reach > 0.0)) return 0;
  // Down to the grid point at or before the start time, so that a note at the start has one
  // to round to.
  const double most = double(kMaxLeadInBeats) * (Grid(first + 1) - Grid(first));
  // The 1e-9 keeps rounding noise from adding a step when the ratio is practically whole. The
  // limit is applied before the cast, so a huge ratio cannot overflow the int.
  return int(std::min(std::ceil(reach / step - 1e-9), most));
}

NotePosition NoteData::FirstPosition() const {
  NoteLock lock(mutex_);
  if (!HasGrid()) return NotePosition();
  return PositionAtGrid(-LeadInSteps(), &JobBeats()->front());
}

NotePosition NoteData::EndPosition() const {
  NoteLock lock(mutex_);
  const std::vector<Beat>* beats = JobBeats();
  if (beats == nullptr || beats->empty()) return NotePosition();
  const BeatsAnalyzer& analyzer = job_->beats_analyzer;
  // The grid index comes from the last measure start, scaled and rounded like the beats, or from
  // the last beat when there are no measure starts. The time is the last beat's in both cases, and
  // the measure number is one past the last measure.
  const int grid = analyzer.measure_starts_.empty()
                       ? Grid(&beats->back())
                       : int(analyzer.measure_starts_.back() * smallest_notes_per_quarter_ + 0.5);
  return NotePosition(beats->back().time, int32_t(analyzer.measures_.size()), 0, 0.0, grid,
                      int64_t(grid) * fine_steps_per_step_);
}

const Beat* NoteData::BeatAtTime(double time) const {
  NoteLock lock(mutex_);
  const std::vector<Beat>* beats = JobBeats();
  if (beats == nullptr || beats->empty()) return nullptr;
  // Finds the last beat at or before the time, which needs the beats sorted by time. A time before
  // the first beat gives the first.
  auto after = std::upper_bound(beats->begin(), beats->end(), time,
                                [](double t, const Beat& b) { return t < b.time; });
  size_t i = after == beats->begin() ? 0 : size_t(after - beats->begin()) - 1;
  // The last beat has no interval after it, so the one before is returned; with two or more beats,
  // callers can then read the next beat. For beats at 0, 1 and 2 s, a time of 2.5 gives the beat
  // at 1.
  if (i + 1 == beats->size() && i > 0) --i;
  return &(*beats)[i];
}

double NoteData::StepSeconds(const Beat* beat, const Beat* next) const {
  NoteLock lock(mutex_);
  if (beat == nullptr || next == nullptr) return 0.0;
  const int steps = Grid(next) - Grid(beat);
  // Beats on one grid step (very close beats) have no step length of their own.
  if (steps <= 0) return 0.0;
  return (next->time - beat->time) / steps;
}

NotePosition NoteData::PositionAtGrid(int grid_index, const Beat* from) const {
  NoteLock lock(mutex_);
  if (!HasGrid()) return NotePosition();
  const std::vector<Beat>& beats = *JobBeats();
  // Every index at or beyond the last beat collapses into the one end position.
  if (grid_index >= Grid(&beats.back())) return EndPosition();
  const Beat* first = &beats.front();
  const Beat* last = &beats.back();
  // The given beat is only a starting point that shortens the search. One outside the list is
  // replaced by the first beat, and the loops below walk back and then forward to the last beat at
  // or before the index.
  const Beat* b = (from && from >= first && from <= last) ? from : first;
  while (Grid(b) > grid_index && b != first) --b;
  while (b != last && Grid(b + 1) <= grid_index) ++b;
  const double step = b != last ? StepSeconds(b, b + 1) : 0.0;
  // Before the first beat: the lead-in, at the first beat's step, counted from its first point.
  if (grid_index < 0) {
    // The step within the lead-in counts from its first point: with 8 lead-in steps, index -6
    // gives -6 + 8 = 2. The min keeps the count at 0 for an index before the lead-in.
    const int lowest = -LeadInSteps();
    return NotePosition(first->time + grid_index * step, -1, grid_index - std::min(lowest, grid_index),
                        step, grid_index, int64_t(grid_index) * fine_steps_per_step_);
  }

  const BeatsAnalyzer& analyzer = job_->beats_analyzer;
  const size_t beat_idx = size_t(b - first);
  const int32_t measure =
      beat_idx < analyzer.beat_measures_.size() ? analyzer.beat_measures_[beat_idx] : 0;
  // The step within the measure counts from the measure's first beat, so index 19 in a measure
  // starting at 16 is step 3. Without a usable measure it counts from the beat itself.
  const Beat* downbeat = (measure >= 0 && size_t(measure) < analyzer.measures_.size() &&
                          !analyzer.measures_[size_t(measure)].empty())
                             ? analyzer.measures_[size_t(measure)].front()
                             : b;
  return NotePosition(b->time + (grid_index - Grid(b)) * step, measure,
                      grid_index - Grid(downbeat), step, grid_index,
                      int64_t(grid_index) * fine_steps_per_step_);
}

// Finds the beat interval holding the time, counts steps into it and lets PositionAtGrid build the
// result. Times after the end are clamped to it; those before the first beat go to the lead-in or
// are clamped to the first beat.
NotePosition NoteData::PositionAtTime(double time, int mode, const Beat** beat_out) const {
  NoteLock lock(mutex_);
  if (!HasGrid()) return NotePosition();
  const std::vector<Beat>& beats = *JobBeats();
  const double first_time = beats.front().time;
  // Adding a half before cutting off the fraction rounds to the nearest step; mode 2 adds nothing.
  // A time 1.6 steps after its beat lands on step 2 in modes 0 and 1, and on step 1 in mode 2.
  const double round = mode == 2 ? 0.0 : 0.5;
  const int lowest = -LeadInSteps();
  // NaN would pass through the comparisons below and make the casts to int undefined.
  if (std::isnan(time)) time = first_time;
  if (time < first_time && lowest < 0) {
    // A grid point of the lead-in, unless the time rounds to the first beat.
    const Beat* first = &beats.front();
    // The count is negative here, so floor is needed where truncation would round toward the first
    // beat: -1.6 steps plus 0.5 is -1.1, which floors to -2.
    const double steps = std::floor((time - first_time) / StepSeconds(first, first + 1) + round);
    // Limited while still a double, so a time far before the lead-in cannot overflow the cast.
    int grid = int(std::max(double(lowest), steps));
    if (mode == 1 && grid <= lowest) grid = lowest + 1;
    if (grid < 0) {
      if (beat_out) *beat_out = first;
      return PositionAtGrid(grid, first);
    }
  }
  if (time < first_time) time = first_time;
  const double clamped = std::min(time, EndPosition().time);
  const Beat* b = BeatAtTime(clamped);
  const double step = StepSeconds(b, b + 1);
  int grid = Grid(b);
  // A step of 0 means both beats share one grid index, and the beat's own index is then used.
  if (step > 0.0) grid += int(std::trunc((clamped - b->time) / step + round));
  // A start on the closing beat would have no step left to fill, so it moves one step back.
  if (mode == 0 && grid == Grid(&beats.back())) grid -= 1;
  // A stop never on the first grid point, where nothing can start before it.
  if (mode == 1 && grid <= lowest) grid = lowest + 1;
  if (beat_out) *beat_out = b;
  return PositionAtGrid(grid, b);
}

NotePosition NoteData::PositionAtOrBefore(double time) const { return PositionAtTime(time, 2); }

// ---------------------------------------------------------------------------------------------
// Stop positions

void NoteData::SetStopPosition(double stop_time, Note& note) {
  NoteLock lock(mutex_);
  if (stop_time != 0.0) {
    // A short note can round to a stop on or before its start; it then gets the step after its
    // start, so that it covers at least one step.
    note.stop = PositionAtTime(stop_time, 1);
    if (note.stop <= note.start)
      note.stop = PositionAtGrid(note.start.grid_index + 1,
                                 BeatAtTime(note.start.time + note.start.step_seconds));
    return;
  }
  // An open stop ends at the next onset of any key; candidates do not count.
  const Note* next = nullptr;
  // upper_bound skips notes on the same step, so the notes of a chord do not end one another. The
  // result depends on note_index_ holding the current starts.
  for (const auto& key : note_index_) {
    auto later = key.second.upper_bound(note.start.grid_index);
    if (later != key.second.end() && (next == nullptr || later->first < next->start.grid_index))
      next = later->second;
  }
  note.stop = next ? next->start : EndPosition();
}

// Walks the onsets in grid order. Notes with an open stop wait in pending until the next onset
// gives them their end.
void NoteData::UpdateOpenStops() {
  NoteLock lock(mutex_);
  if (!HasGrid()) return;
  std::map<int, std::vector<Note*>> by_start;
  for (Note& note : notes_) by_start[note.StartPosition().grid_index].push_back(&note);

  std::vector<Note*> pending;
  for (auto& group : by_start) {
    if (!pending.empty()) {
      // Taken as a copy because it may be replaced by a rounded position, which must not alter the
      // note it came from.
      NotePosition onset = group.second.front()->StartPosition();
      if (onset.fine_index % fine_steps_per_step_ != 0) {
        // A triplet third between grid steps: stop on the grid step at or after it.
        const int64_t steps = (onset.fine_index + fine_steps_per_step_ - 1) / fine_steps_per_step_;
        // With 6 fine steps per step, fine index 14 gives (14 + 5) / 6 = 3, so the stop is on step
        // 3.
        onset = PositionAtGrid(int(steps), BeatAtTime(onset.time));
      }
      for (Note* note : pending) note->stop = onset;
      pending.clear();
    }
    // Added only after the earlier notes were closed, so notes with the same onset never end each
    // other. Notes in a valid triplet count as onsets but do not wait, as their stop comes from
    // the triplet.
    for (Note* note : group.second)
      if (note->stop_time == 0.0 && !note->InTriplet()) pending.push_back(note);
  }
  if (pending.empty()) return;

  // The last onset lasts to the first beat of the next measure, or to the last beat.
  const BeatsAnalyzer& analyzer = job_->beats_analyzer;
  const int measure = pending.front()->StartPosition().measure;
  const Beat* closing = &JobBeats()->back();
  // Measure -1 is the lead-in, whose next measure is 0. The lower bound also keeps measure + 1
  // from wrapping in the cast.
  if (measure >= -1 && size_t(measure + 1) < analyzer.measures_.size() &&
      !analyzer.measures_[size_t(measure + 1)].empty())
    closing = analyzer.measures_[size_t(measure + 1)].front();
  const NotePosition stop = PositionAtGrid(Grid(closing), closing);
  for (Note* note : pending) note->stop = stop;
}

// Places the starts and timed stops first, then validates triplets, then closes open stops, since
// the last step depends on the starts and on which triplets are valid. Notes outside the area keep
// their positions but are still indexed.
void NoteData::RecomputePositions(const SpectrogramArea& area) {
  NoteLock lock(mutex_);
  if (!HasGrid()) return;
  note_index_.clear();
  for (Note& note : notes_) {
    if (area.Contains(note.key, note.start.time)) note.start = PositionAtTime(note.start_time, 0);
    note_index_[note.key].emplace(note.start.grid_index, &note);
    // An open stop is skipped here because note_index_ is only partly filled during this loop. A
    // nonzero time does not consult the index.
    const double stop = note.StopTime();
    if (stop != 0.0 && area.Contains(note.key, stop)) SetStopPosition(stop, note);
  }
  ValidateTriplets(area);
  UpdateOpenStops();
  candidate_index_.clear();
  for (Note& candidate : candidates_) {
    if (area.Contains(candidate.key, candidate.StartPosition().time))
      candidate.start = PositionAtTime(candidate.start_time, 0);
    candidate_index_[candidate.key].emplace(candidate.StartPosition().grid_index, &candidate);
  }
  emit DataChanged();
}

void NoteData::RepositionNotes(const std::set<size_t>& note_idxs) {
  NoteLock lock(mutex_);
  for (size_t i : note_idxs) {
    // at() throws for a bad index; the unchecked accesses in the later loops rely on that.
    Note& note = notes_.at(i);
    Unindex(note, note_index_);
    note.start = PositionAtTime(note.start_time, 0);
  }
  // Re-entering all notes keeps equal grid steps in list order.
  IndexNotes(notes_, note_index_);
  for (size_t i : note_idxs) {
    Note& note = notes_[i];
    if (note.StopTime() != 0.0) SetStopPosition(note.StopTime(), note);
  }
  // Open stops search note_index_ for the next onset, so they are set only once all moved starts
  // are indexed.
  for (size_t i : note_idxs)
    if (notes_[i].stop_time == 0.0) SetStopPosition(0.0, notes_[i]);
  emit RedrawNoteIdxs(note_idxs);
}

// ---------------------------------------------------------------------------------------------
// Coverage queries

void NoteData::CoverageAtStep(int key, int grid_index, NoteCoverage* out) {
  NoteLock lock(mutex_);
  if (out == nullptr) return;
  // Tests every note of the key, because the index is ordered by stored starts while a triplet can
  // put a note elsewhere.
  for (const auto& entry : KeyNotes(note_index_, key)) {
    Note* note = entry.second;
    const int start = note->StartPosition().grid_index;
    const int stop = note->StopPosition().grid_index;
    // The step reaches from grid_index to grid_index + 1. A note from 4 to 6 is starting at step 4
    // and ending at step 5, while a note one step long is both. The triplet list repeats notes
    // already filed in the others.
    if (start > grid_index || stop < grid_index + 1) continue;
    if (start == grid_index) out->starting.push_back(note);
    if (stop == grid_index + 1) out->ending.push_back(note);
    if (start < grid_index && stop > grid_index + 1) out->spanning.push_back(note);
    if (note->triplet) out->in_triplet.push_back(note);
  }
}

void NoteData::CoverageInRange(int key, int64_t fine_start, int64_t fine_stop,
                               const std::set<Note*>& excluded, NoteCoverage* out) {
  NoteLock lock(mutex_);
  if (out == nullptr) return;
  for (const auto& entry : KeyNotes(note_index_, key)) {
    Note* note = entry.second;
    const NotePosition& start = note->StartPosition();
    const NotePosition& stop = note->StopPosition();
    // Compares the step the note starts on in fine units: step 4 is 24, so a range that stops at
    // 24 ends the search here.
    if (int64_t(start.grid_index) * fine_steps_per_step_ >= fine_stop) break;
    // Strict comparisons leave out notes that merely touch the range. A note that fills it exactly
    // counts as both starting and ending.
    if (!(stop.fine_index > fine_start && start.fine_index < fine_stop)) continue;
    if (excluded.count(note)) continue;
    if (start.fine_index >= fine_start) out->starting.push_back(note);
    if (fine_stop >= stop.fine_index) out->ending.push_back(note);
    if (start.fine_index < fine_start && fine_stop < stop.fine_index)
      out->spanning.push_back(note);
    if (note->triplet) out->in_triplet.push_back(note);
  }
}

// Moving a beat changes the intervals on both sides of it, so the time range runs from the beat
// before the lowest index to the beat after the highest. Indices 3 and 5 give the times of beats 2
// to 6, including what lies between.
std::set<size_t> NoteData::NotesNearBeats(const std::set<size_t>& beat_idxs) {
  NoteLock lock(mutex_);
  std::set<size_t> result;
  const std::vector<Beat>* beats = JobBeats();
  if (beat_idxs.empty() || beats == nullptr) return result;
  const size_t low = *beat_idxs.begin();
  // The largest index of the ordered set; the at() call below throws std::out_of_range if no such
  // beat exists.
  const size_t high = *beat_idxs.rbegin();
  (void)beats->at(high);
  // The lead-in's grid hangs on the first beat interval: its notes move with either beat.
  const double t0 = low <= 1 && LeadInSteps() > 0 ? -std::numeric_limits<double>::infinity()
                                                  : (*beats)[low == 0 ? 0 : low - 1].time;
  const double t1 = (*beats)[high + 1 < beats->size() ? high + 1 : high].time;
  for (size_t i = 0; i < notes_.size(); ++i) {
    const double start = notes_[i].StartPosition().time;
    const double stop = notes_[i].StopPosition().time;
    // Only the ends count: a note that starts before the range and stops after it is left out.
    if ((start >= t0 && start <= t1) || (stop >= t0 && stop <= t1)) result.insert(i);
  }
  return result;
}
