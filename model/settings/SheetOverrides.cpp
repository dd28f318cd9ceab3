/*
 * Copies the last value of each non-empty list into the settings: highest_note_idx of {60, 72}
 * gives 72. The empty checks also guard back(), which needs an element.
 */
#include "model/settings/SheetOverrides.h"

#include "model/settings/ExportSettings.h"

void SheetOverrides::ApplyTo(ExportSettings& settings) const {
  if (!lowest_note_idx.empty()) settings.lowest_note_idx = lowest_note_idx.back();
  if (!highest_note_idx.empty()) settings.highest_note_idx = highest_note_idx.back();
  if (!remove_notes_outside_range.empty())
    settings.remove_notes_outside_range = remove_notes_outside_range.back();
  if (!treble_clef_start_key_idx.empty())
    settings.treble_clef_start_key_idx = treble_clef_start_key_idx.back();
}
