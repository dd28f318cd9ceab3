#include <algorithm>
#include <map>

#include "model/notes/NoteData.h"
#include "model/job/TranscriptionJob.h"

// Adding and removing notes, with the hand-over of candidates between the two lists, and the
// clean-ups that keep one key free of overlapping and duplicate notes.

std::set<size_t> NoteData::AddNotes(const std::vector<Note>& notes, bool adapt_thresholds) {
  NoteLock lock(mutex_);
  std::vector<Note> work = notes;
  if (adapt_thresholds) AdaptThresholdsForAdded(notes, work);

  const size_t old_size = notes_.size();
  notes_.insert(notes_.end(), work.begin(), work.end());
  IndexNotes(notes_, note_index_);
  UpdateOpenStops();

  std::set<size_t> added;
  for (size_t i = old_size; i < notes_.size(); ++i) added.insert(added.end(), i);
  AbsorbCandidates(added);
  TrimOverlaps(added);
  MarkUnsaved();
  emit DataChanged();
  emit NotesChanged();
  return added;
}

void NoteData::RemoveNotes(const std::set<size_t>& indices, bool adapt_thresholds) {
  NoteLock lock(mutex_);
  CheckIndices(indices);
  const std::set<size_t> work =
      adapt_thresholds ? AdaptThresholdsForRemoved(indices) : indices;
  // A locked note stays, and so keeps its candidate: giving that back would list the
  // detection twice, once more with every repeated removal.
  std::set<size_t> removed;
  for (size_t i : work)
    if (!notes_[i].locked) removed.insert(removed.end(), i);
  ReturnAbsorbedCandidates(removed);
  EraseNotes(removed, notes_, note_index_);
  UpdateOpenStops();
  MarkUnsaved();
  emit DataChanged();
  emit NotesChanged();
}

void NoteData::EraseNotes(const std::set<size_t>& indices, std::vector<Note>& list,
                          KeyIndex& index) {
  NoteLock lock(mutex_);
  if (!indices.empty() && *indices.rbegin() >= list.size())
    throw std::out_of_range("EraseNotes: index outside the list");
  for (auto it = indices.rbegin(); it != indices.rend(); ++it)
    if (!list[*it].locked) list.erase(list.begin() + long(*it));
  IndexNotes(list, index);
}

void NoteData::AbsorbCandidates(const std::set<size_t>& indices) {
  NoteLock lock(mutex_);
  CheckIndices(indices);
  std::set<size_t> taken;
  for (size_t i : indices) {
    Note& note = notes_[i];
    const Note* candidate =
        FindNote(candidate_index_, note.key, note.StartPosition().grid_index);
    const size_t candidate_idx = candidate ? size_t(candidate - candidates_.data()) : 0;
    // A locked candidate stays listed, and one candidate goes to one note only: a note that
    // took nothing must give nothing back.
    const bool takes = candidate && !candidate->locked && taken.count(candidate_idx) == 0;
    note.absorbed_candidate = takes;
    note.candidate_start_time = takes ? candidate->start_time : -1.0;
    if (takes) taken.insert(candidate_idx);
  }
  if (!taken.empty()) EraseNotes(taken, candidates_, candidate_index_);
}

void NoteData::ReturnAbsorbedCandidates(const std::set<size_t>& indices) {
  NoteLock lock(mutex_);
  CheckIndices(indices);
  bool returned = false;
  for (size_t i : indices) {
    const Note& note = notes_[i];
    if (!note.absorbed_candidate) continue;
    Note candidate = note;
    candidate.start_time =
        note.candidate_start_time != -1.0 ? note.candidate_start_time : note.start_time;
    candidate.stop_time = 0.0;
    candidate.locked = false;
    candidate.triplet.reset();
    candidates_.push_back(candidate);
    returned = true;
  }
  if (returned) IndexNotes(candidates_, candidate_index_);
}

void NoteData::TrimOverlaps(const std::set<size_t>& indices) {
  NoteLock lock(mutex_);
  CheckIndices(indices);
  for (size_t i : indices) {
    Note* p = &notes_[i];
    const NotePosition r = p->StartPosition();
    const NotePosition s = p->StopPosition();
    for (const auto& entry : KeyNotes(note_index_, p->key)) {
      Note* b = entry.second;
      if (b->StopPosition() <= r || b->StartPosition() == r) continue;
      if (b->InTriplet() && p->InTriplet()) continue;
      if (b->StartPosition() >= s) break;
      Note* earlier = b->StartPosition() < r ? b : p;
      Note* later = earlier == b ? p : b;
      const NotePosition cut = later->StartPosition();
      // Only ever shorten: once p is cut at one later note, the notes after it lie beyond
      // p's new end and must not stretch it over the first one again.
      if (cut >= earlier->StopPosition()) continue;
      if (earlier->InTriplet()) {
        earlier->triplet.reset();
        earlier->triplet_index = -1;
      }
      earlier->stop = cut;
      if (earlier->stop_time != 0.0) earlier->stop_time = later->start_time;
    }
  }
}

void NoteData::RemoveDuplicates() {
  NoteLock lock(mutex_);
  bool dropped = false;
  auto dedupe = [&](const KeyIndex& index, std::vector<Note>& list, bool is_candidates) {
    // Keys in ascending order, so the rebuilt list does not depend on the hash layout.
    std::vector<int> keys;
    for (const auto& key : index) keys.push_back(key.first);
    std::sort(keys.begin(), keys.end());
    std::vector<Note> kept;
    kept.reserve(list.size());
    for (int key : keys) {
      int last_grid = 0;
      bool any_kept = false;
      for (const auto& entry : index.at(key)) {
        const bool same_step = any_kept && entry.first == last_grid;
        const bool under_note =
            is_candidates &&
            FindNote(note_index_, key, entry.second->StartPosition().grid_index) != nullptr;
        if (same_step || under_note) {
          dropped = true;
          continue;
        }
        kept.push_back(*entry.second);
        last_grid = entry.first;
        any_kept = true;
      }
    }
    list = std::move(kept);
  };
  dedupe(candidate_index_, candidates_, true);
  IndexNotes(candidates_, candidate_index_);
  dedupe(note_index_, notes_, false);
  IndexNotes(notes_, note_index_);
  if (dropped) emit DataChanged();
}

std::set<size_t> NoteData::FindNoteIdxs(const std::vector<Note>& copies) {
  NoteLock lock(mutex_);
  std::set<size_t> found;
  for (const Note& copy : copies) {
    const auto& key_notes = KeyNotes(note_index_, copy.key);
    const auto range = key_notes.equal_range(copy.start.grid_index);
    for (auto it = range.first; it != range.second; ++it) {
      const Note* note = it->second;
      if (note->start_time == copy.start_time && note->stop_time == copy.stop_time) {
        found.insert(IndexOfNote(note));
        break;
      }
    }
  }
  return found;
}
