/*
 * Selects staves from the export settings, distributes notes over them and rewrites the keys of a
 * note copy to fit the export range. The distribution by key reads the keys as they stand, so
 * ApplyNoteRange has to run before NotesForStaff for the staves to match the exported pitches.
 */
#include "formats/sheet/SheetStaves.h"

#include <algorithm>

#include "model/notes/NoteData.h"

namespace sheet {

std::vector<int> StavesOf(const ExportSettings& settings) {
  if (settings.tablature) return {kTabStaff};
  std::vector<int> staves;
  if (settings.treble_clef_start_key_idx < NoteData::above_highest_key_)
    staves.push_back(kTrebleStaff);
  if (settings.treble_clef_start_key_idx > NoteData::below_lowest_key_)
    staves.push_back(kBassStaff);
  return staves;
}

std::vector<Note*> NotesForStaff(const std::vector<Note*>& notes, const ExportSettings& settings,
                                 int kind) {
  std::vector<Note*> result;
  for (Note* note_ptr : notes) {
    const Note& note = *note_ptr;
    bool on_staff = false;
    if (settings.tablature) {
      on_staff = kind == kTabStaff;
    } else if (settings.assign_clef_by_track) {
      const auto entry = settings.staff_by_group.find(note.group);
      const int staff = entry == settings.staff_by_group.end() ? kTrebleStaff : entry->second;
      on_staff = staff == kind;
    } else if (kind == kBassStaff) {
      on_staff = note.key < settings.treble_clef_start_key_idx;
    } else if (kind == kTrebleStaff) {
      on_staff = note.key >= settings.treble_clef_start_key_idx;
    }
    if (on_staff) result.push_back(note_ptr);
  }
  return result;
}

void ApplyNoteRange(NoteData& data, const NoteRangeSettings& range) {
  int lo = range.lowest_note_idx;
  int hi = range.highest_note_idx;
  // Twelve keys hold every pitch class, so an octave move cannot jump over the range. A range of
  // 40 to 45 becomes 34 to 45; for 0 to 5 the low end drops to -6, is raised back to 0, and the
  // high end then grows to 11.
  if (hi - lo <= 10) lo = hi - 11;
  lo = std::max(lo, 0);
  if (hi - lo <= 10) hi = lo + 11;

  // Held from reading the list until it is replaced, so that both steps act on the same notes.
  auto lock = data.Lock();
  std::vector<Note> kept;
  const std::vector<Note>& notes = data.Notes();
  kept.reserve(notes.size());
  for (Note note : notes) {
    int key = note.key + range.TotalShift();
    // Both folds keep the pitch class: -3 becomes 9, and 90 becomes 78.
    if (key < 0) key = (key % 12 + 12) % 12;
    if (key > 87) key = 76 + (key - 76) % 12;
    const bool inside = key >= lo && key <= hi;
    if (!inside && range.remove_notes_outside_range) continue;
    while (key < lo) key += 12;
    while (key > hi) key -= 12;
    note.key = key;
    kept.push_back(note);
  }
  const bool removed = kept.size() != notes.size();
  data.SetNoteList(kept);
  // A removed note no longer ends the open notes before it.
  if (removed) data.UpdateOpenStops();
}

TabStringSettings TabSettingsOf(const ExportSettings& settings) {
  TabStringSettings tab;
  tab.frets = settings.frets < 0 ? kDefaultFrets : settings.frets;
  tab.string_keys = settings.string_keys;
  return tab;
}

}  // namespace sheet
