// Grouping each staff's notes into note events.
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "formats/sheet/SheetMusic.h"
#include "formats/sheet/SheetStaves.h"
#include "model/job/TranscriptionJob.h"

namespace {

// Where a boundary that is not a note's own position lies: its fine index and measure only.
NotePosition BoundaryAt(int64_t fine_index, int32_t measure) {
  return NotePosition(-1.0, measure, -1, -1.0, -1, fine_index);
}

struct ThirdStart {
  int32_t third = -1;
  const Triplet* triplet = nullptr;
};

}  // namespace

void SheetMusic::DropOverlappedTriplets(std::vector<Note*>& notes) {
  std::unordered_map<const Triplet*, std::vector<Note*>> groups;
  std::vector<const Triplet*> order;
  for (Note* note : notes) {
    if (!note->triplet) continue;
    auto& group = groups[note->triplet.get()];
    if (group.empty()) order.push_back(note->triplet.get());
    group.push_back(note);
  }

  // Every check reads the positions as they stand before anything is dropped.
  std::vector<const Triplet*> dropped;
  for (const Triplet* triplet : order) {
    bool cut = !triplet->valid || triplet->parts.size() != 3;
    for (size_t i = 0; !cut && i < notes.size(); ++i) {
      for (int64_t edge : {notes[i]->StartPosition().fine_index, notes[i]->StopPosition().fine_index}) {
        const bool inside = edge > triplet->parts.front().first.fine_index &&
                            edge < triplet->parts.back().second.fine_index;
        const bool on_third = edge == triplet->parts[1].first.fine_index ||
                              edge == triplet->parts[2].first.fine_index;
        if (inside && !on_third) cut = true;
      }
    }
    if (cut) dropped.push_back(triplet);
  }
  for (const Triplet* triplet : dropped)
    for (Note* note : groups[triplet]) {
      note->triplet.reset();
      note->triplet_index = -1;
    }
}

void SheetMusic::GroupNoteEvents() {
  staff_events_.clear();
  const BeatsAnalyzer& analyzer = grid_job_->beats_analyzer;
  const int n = note_data_->SmallestNotesPerQuarter();
  const int64_t fine = NoteData::fine_steps_per_step_;
  const NotePosition end = note_data_->EndPosition();
  const std::vector<Note*> all_notes = note_data_->AllNotes();  // the copy holds no candidates

  for (int staff : staves_) {
    std::vector<NoteEvent>& events = staff_events_[staff];
    if (analyzer.measures_.empty()) continue;

    std::vector<Note*> notes = sheet::NotesForStaff(all_notes, job_->export_settings, staff);
    DropOverlappedTriplets(notes);
    // Sorted by where the notes start on the grid (a triplet note at its third), which is the
    // order the walk below takes them in, so that no note is passed over.
    std::stable_sort(notes.begin(), notes.end(), [](const Note* a, const Note* b) {
      const int64_t fa = a->StartPosition().fine_index;
      const int64_t fb = b->StartPosition().fine_index;
      return fa != fb ? fa < fb : a->start_time < b->start_time;
    });

    // Boundaries by fine index; the first one inserted at an index wins, so bar lines carry
    // their measure, then note positions, then triplet thirds.
    std::map<int64_t, NotePosition> boundaries;
    for (size_t m = 0; m < analyzer.measures_.size(); ++m) {
      const int32_t measure = analyzer.MeasureIndexOfBeat(analyzer.measures_[m].front());
      const int64_t grid = int64_t(n * analyzer.measure_starts_[m] + 0.5);
      boundaries.emplace(grid * fine, BoundaryAt(grid * fine, measure));
    }
    std::vector<const Triplet*> triplets;
    for (const Note* note : notes) {
      boundaries.emplace(note->StartPosition().fine_index, note->StartPosition());
      if (note->StopPosition() != end)
        boundaries.emplace(note->StopPosition().fine_index, note->StopPosition());
      if (note->triplet &&
          std::find(triplets.begin(), triplets.end(), note->triplet.get()) == triplets.end())
        triplets.push_back(note->triplet.get());
    }
    std::unordered_map<int64_t, ThirdStart> thirds;
    for (const Triplet* triplet : triplets) {
      const Triplet::Part span = triplet->Span();
      const int64_t third =
          int64_t((span.second.fine_index - span.first.fine_index) / 3.0 + 0.5);
      for (int k = 0; k <= 3; ++k) {
        const int64_t at = span.first.fine_index + k * third;
        // The end of the grid closes the last event; it begins none.
        if (at < end.fine_index) boundaries.emplace(at, BoundaryAt(at, span.first.measure));
        if (k < 3) thirds[at] = ThirdStart{k, triplet};
      }
    }

    events.reserve(boundaries.size());
    std::vector<Note*> running;
    size_t cursor = 0;
    for (auto it = boundaries.begin(); it != boundaries.end(); ++it) {
      NoteEvent event;
      event.start = it->second;
      const auto next = std::next(it);
      event.stop = next != boundaries.end() ? next->second : end;

      const auto third = thirds.find(event.start.fine_index);
      if (third != thirds.end()) {
        event.triplet_index = third->second.third;
        const double length =
            (1.0 / n) * std::pow(2.0, third->second.triplet->length_exponent) * 2.0 / 3.0;
        for (const NoteType& type : triplet_note_types_)
          if (std::abs(type.quarters - length) < 1e-7) {
            event.triplet_type = &type;
            break;
          }
      }

      for (Note* note : running) {
        if (!(note->StopPosition() > event.start)) continue;
        event.notes.push_back(note);
        event.tie_stop_notes.insert(note);
        if (note->StopPosition() > event.stop) event.tie_start_notes.insert(note);
      }
      for (; cursor < notes.size() && notes[cursor]->StartPosition() <= event.start; ++cursor) {
        Note* note = notes[cursor];
        if (note->StartPosition() != event.start) continue;
        event.notes.push_back(note);
        if (note->StopPosition() > event.stop) event.tie_start_notes.insert(note);
      }
      running = event.notes;
      events.push_back(std::move(event));
    }
  }
}
