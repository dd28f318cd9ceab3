#pragma once
#include <cstdint>
#include <vector>

struct ExportSettings;

// Sheet-music options given on the command line for one job, each list in the order the
// options were given; applying them writes the last value of each non-empty list into the
// job's export settings. Plain value record; key indices count from 0.
struct SheetOverrides {
  std::vector<int32_t> lowest_note_idx;
  std::vector<int32_t> highest_note_idx;
  std::vector<bool> remove_notes_outside_range;
  std::vector<int32_t> treble_clef_start_key_idx;  // 88 bass only, -1 treble only

  // Writes the overrides into a job's export settings (the job calls it with its own
  // export_settings); empty lists leave their fields alone. Cannot fail.
  void ApplyTo(ExportSettings& settings) const;
};
