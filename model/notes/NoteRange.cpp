#include <algorithm>

#include "model/notes/NoteData.h"
#include "model/settings/NoteRangeSettings.h"
#include "model/tables/PianoKeys.h"
#include "model/job/TranscriptionJob.h"

// Fitting a writer's copy of the notes into the export key range, and the staves of the score.
// These run on a writer's own NoteData and change nothing of the job.

namespace {
constexpr int kTrebleStaff = 0;
constexpr int kBassStaff = 1;
constexpr int kTablatureStaff = 2;

// A key shifted off the piano keeps its pitch class in the lowest or the highest octave.
int FoldOntoPiano(int key) {
  if (key < 0) return ((key % 12) + 12) % 12;
  if (key > kKeyCount - 1) return 76 + (key - 76) % 12;
  return key;
}
}  // namespace

void NoteData::ApplyNoteRange(const NoteRangeSettings& range) {
  NoteLock lock(mutex_);
  // The range spans at least an octave, so every pitch class has a key inside it; a highest
  // key beyond the piano would move notes off it.
  int lo = range.lowest_note_idx;
  int hi = std::min(range.highest_note_idx, kKeyCount - 1);
  if (hi - lo <= 10) lo = hi - 11;
  lo = std::max(lo, 0);
  if (hi - lo <= 10) hi = lo + 11;

  const int shift = range.TotalShift();
  std::vector<Note*> set_aside;
  for (Note& note : notes_) {
    int key = FoldOntoPiano(note.key + shift);
    const bool inside = key >= lo && key <= hi;
    if (!inside && range.remove_notes_outside_range) {
      set_aside.push_back(&note);
      continue;
    }
    while (key < lo) key += 12;
    while (key > hi) key -= 12;
    if (key == note.key) continue;
    Unindex(note, note_index_);
    note.key = key;
    note_index_[key].emplace(note.start.grid_index, &note);
    emit DataChanged();
  }
  if (set_aside.empty()) return;

  for (Note* note : set_aside) Unindex(*note, note_index_);
  RebuildFromIndex(note_index_, notes_);
  IndexNotes(notes_, note_index_);
  IndexNotes(candidates_, candidate_index_);
  UpdateOpenStops();
  emit DataChanged();
  emit NotesChanged();
}

std::vector<int> NoteData::Staves() {
  NoteLock lock(mutex_);
  const ExportSettings settings = job_ ? job_->export_settings : ExportSettings();
  if (settings.tablature) return {kTablatureStaff};
  std::vector<int> staves;
  if (settings.treble_clef_start_key_idx < above_highest_key_) staves.push_back(kTrebleStaff);
  if (settings.treble_clef_start_key_idx > below_lowest_key_) staves.push_back(kBassStaff);
  return staves;
}

bool NoteData::HasStaff(int kind) {
  const std::vector<int> staves = Staves();
  return std::find(staves.begin(), staves.end(), kind) != staves.end();
}

std::vector<Note*> NoteData::NotesForStaff(int kind) {
  NoteLock lock(mutex_);
  // A copy: the writers run on the processing thread while the window may edit the job's
  // settings, so nothing here writes into them. A group without an entry is treble.
  const ExportSettings settings = job_ ? job_->export_settings : ExportSettings();
  std::vector<Note*> result;
  for (Note& note : notes_) {
    bool on_staff = false;
    if (settings.tablature) {
      on_staff = true;
    } else if (settings.assign_clef_by_track) {
      auto staff = settings.staff_by_group.find(note.group);
      on_staff = (staff == settings.staff_by_group.end() ? kTrebleStaff : staff->second) == kind;
    } else if (kind == kBassStaff) {
      on_staff = note.key < settings.treble_clef_start_key_idx;
    } else if (kind == kTrebleStaff) {
      on_staff = note.key >= settings.treble_clef_start_key_idx;
    }
    if (on_staff) result.push_back(&note);
  }
  return result;
}
