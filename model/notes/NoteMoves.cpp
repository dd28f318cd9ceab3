/*
 * Tests, works out and carries out the shift of a selection. NotesCanMove only answers whether the
 * target fits, and MoveOrCloneNotes does not ask it, so a caller that wants collisions refused has
 * to ask first. MoveOrCloneNotes copies the selected notes, lets ShiftNotes compute new positions
 * on the copies, then either appends them through AddNotes or writes them back into the same slots
 * and repairs the index and the candidate hand-over.
 */
#include <algorithm>

#include "model/notes/NoteData.h"
#include "model/tables/PianoKeys.h"
#include "model/job/TranscriptionJob.h"

// Moving and copying a selection of notes by whole keys and whole grid steps.

bool NoteData::NotesCanMove(const std::set<size_t>& indices, int key_delta, int grid_delta,
                            bool clone) {
  NoteLock lock(mutex_);
  for (size_t i : indices) {
    if (i >= notes_.size()) {
      emit LogStep(QString("ERROR: NotesCanMove index out of range: note_idx=%1, size=%2")
                       .arg(i)
                       .arg(notes_.size()));
      return false;
    }
  }
  // A moved selection never collides with itself; the sources of a copy stay in the way.
  std::set<Note*> left_out;
  if (!clone)
    for (size_t i : indices) left_out.insert(&notes_[i]);
  const int64_t end = EndPosition().fine_index;
  const int64_t first = -int64_t(LeadInSteps()) * fine_steps_per_step_;  // 0 without a lead-in
  const int64_t fine_delta = int64_t(grid_delta) * fine_steps_per_step_;

  for (size_t i : indices) {
    const Note& note = notes_[i];
    const int key = note.key + key_delta;
    if (key < 0 || key >= kKeyCount) return false;
    const int64_t fine_start = fine_delta + note.StartPosition().fine_index;
    // Outside a triplet only the first grid step has to fit, not the whole length. With 6 fine
    // steps per grid step, a note at step 4 moved by 3 is tested over fine steps 42 to 48, however
    // long it is.
    const int64_t fine_stop =
        fine_delta + (note.InTriplet()
                          ? note.StopPosition().fine_index
                          : int64_t(note.StartPosition().grid_index + 1) * fine_steps_per_step_);
    if (fine_start < first || fine_stop > end) return false;
    NoteCoverage coverage;
    CoverageInRange(key, fine_start, fine_stop, left_out, &coverage);
    if (!coverage.starting.empty() || !coverage.in_triplet.empty()) return false;
  }
  return true;
}

std::vector<Note> NoteData::ShiftNotes(const std::vector<Note>& copies, int key_delta,
                                       int grid_delta, bool final) {
  NoteLock lock(mutex_);
  // Without a grid the copies come back as they were, key included.
  if (!HasGrid()) return copies;
  const int last_start = Grid(&JobBeats()->back()) - 1;
  const int first_stop = 1 - LeadInSteps();
  // The position grid_delta steps from p, clamped to [lowest, highest] grid steps; the time
  // estimate only picks the beat the search starts from.
  auto shifted = [&](const NotePosition& p, int lowest, int highest) {
    // With the last beat at step 64 last_start is 63, so a start at 62 moved by 5 ends at 63.
    const int g = std::max(lowest, std::min(p.grid_index + grid_delta, highest));
    return PositionAtGrid(g, BeatAtTime(p.time + (g - p.grid_index) * p.step_seconds));
  };
  constexpr int kNoLimit = 1 << 30;

  std::vector<Note> result;
  result.reserve(copies.size());
  for (const Note& copy : copies) {
    Note note = copy;
    note.key += key_delta;
    note.probability = user_probability_;
    note.locked = false;
    note.start = shifted(copy.StartPosition(), -kNoLimit, last_start);
    note.start_time = note.start.time;
    note.stop = shifted(copy.StopPosition(), first_stop, kNoLimit);
    if (copy.stop_time != 0.0) note.stop_time = note.stop.time;
    result.push_back(note);
  }

  std::vector<Note*> moved;
  for (Note& note : result) moved.push_back(&note);
  // The copies still point to the triplets of their sources. Each group gets one new shared
  // Triplet, so notes left behind keep theirs unchanged.
  for (auto& group : GroupByTriplet(moved)) {
    const Triplet::Part span = group.first->Span();
    auto triplet = std::make_shared<Triplet>(shifted(span.first, -kNoLimit, last_start),
                                             shifted(span.second, first_stop, kNoLimit),
                                             fine_steps_per_step_);
    // A drag keeps a broken triplet (it may fit again further on); the final move drops it.
    const bool drop = !triplet->valid && final;
    for (Note* note : group.second) {
      if (drop)
        note->triplet.reset();
      else
        note->triplet = triplet;
    }
  }
  return result;
}

std::set<size_t> NoteData::MoveOrCloneNotes(const std::set<size_t>& indices, int key_delta,
                                            int grid_delta, bool clone, bool final) {
  NoteLock lock(mutex_);
  CheckIndices(indices);
  std::vector<Note> copies;
  copies.reserve(indices.size());
  for (size_t i : indices) copies.push_back(notes_[i]);
  const std::vector<Note> shifted = ShiftNotes(copies, key_delta, grid_delta, final);
  // AddNotes runs AbsorbCandidates on the copies, which overwrites the absorbed flag they carry
  // over from their sources; otherwise one detection could be given back twice.
  if (clone) return AddNotes(shifted, false);

  // Must come before the overwrite: the returned candidate takes its key and start from the note
  // as it stands.
  ReturnAbsorbedCandidates(indices);
  auto next = shifted.begin();
  for (size_t i : indices) notes_[i] = *next++;
  IndexNotes(notes_, note_index_);
  // During a drag the notes passed over keep their length; only the final move cuts.
  if (final) TrimOverlaps(indices);
  UpdateOpenStops();
  AbsorbCandidates(indices);
  MarkUnsaved();
  emit DataChanged();
  emit NotesChanged();
  return indices;
}
