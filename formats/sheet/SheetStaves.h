#pragma once
// Which staves a score has and which notes go on each, and the export transposition and key
// range, applied to the sheet writer's own note copy. Free functions on the writer's data;
// they never touch a job's own notes. Staff kinds: 0 treble, 1 bass, 2 tablature.
#include <vector>

#include "formats/sheet/TabStrings.h"
#include "model/settings/ExportSettings.h"
#include "model/notes/Note.h"
#include "model/settings/NoteRangeSettings.h"

class NoteData;

namespace sheet {

constexpr int kTrebleStaff = 0;
constexpr int kBassStaff = 1;
constexpr int kTabStaff = 2;
// Fret limit used while the settings name none (a negative fret count): the reach of a
// 24-fret guitar neck.
constexpr int kDefaultFrets = 24;

// {2} with tablature; otherwise treble when the treble start key is below 88, then bass when
// it is above -1.
std::vector<int> StavesOf(const ExportSettings& settings);

// The notes of `notes` on staff `kind`, in list order. With clefs by track a group missing
// from staff_by_group goes to the treble staff; a group mapped to any other code is on none.
std::vector<Note*> NotesForStaff(const std::vector<Note*>& notes, const ExportSettings& settings,
                                 int kind);

// Transposes every note of `data` by the range's total shift (folding keys outside the
// keyboard into its lowest or highest octave), then moves notes outside the range (widened to
// at least 12 keys) into it by octaves, or removes them when the range says so.
void ApplyNoteRange(NoteData& data, const NoteRangeSettings& range);

// The string settings of a tablature staff; a negative fret count becomes kDefaultFrets.
TabStringSettings TabSettingsOf(const ExportSettings& settings);

}  // namespace sheet
