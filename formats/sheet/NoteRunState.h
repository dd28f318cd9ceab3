#pragma once
// Stems and beams of the written notes. Short notes (below a quarter) of one treble or bass
// staff that start in the same quarter-note beat of a measure are gathered into a run; a
// finished run of two or more onsets gets one stem direction and beams level by level.
// Notes are owned by their measures; the state only points at them while a run is open.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace xml {
class Measure;
class XmlNote;
}  // namespace xml

// One onset of a run: the note that opened it, then chord members at the same onset.
struct NoteRunEntry {
  std::vector<xml::XmlNote*> notes_;
  int32_t beam_count_ = 0;  // beam levels, from the duration of the first note
};

struct NoteRun {
  std::vector<NoteRunEntry> entries_;
  xml::Measure* measure_ = nullptr;
  int32_t beat_ = 0;  // quarter-note beat of the measure, from 1
  int32_t staff_kind_ = 0;
  int32_t divisions_ = 0;
};

struct NoteRunState {
  std::shared_ptr<NoteRun> current_run_;
  int32_t divisions_ = 0;  // divisions per quarter note of the score
  // Key index of the middle staff line: B4 on the treble staff, D3 on the bass staff.
  std::unordered_map<int, int> staff_middle_keys_{{0, 50}, {1, 29}};

  // Gives a written pitched note its stem and files it into the current run; called for
  // every such note in writing order (staff by staff, in time, chord members together).
  void MakeNoteRuns(int staff_kind, xml::XmlNote& note, xml::Measure& measure);
  // Beams the current run when it has two or more onsets, then drops it.
  void BuildBeams();
};
