// What lies under the pointer in the plots: a beat (measure mode), a note or one of its
// edges (note mode). Notes are answered by their index in the job's note list.
#include <algorithm>
#include <cmath>

#include "editor/display/DisplayManager.h"
#include "model/job/TranscriptionJob.h"
#include "model/notes/NoteCoverage.h"

const Beat* DisplayManager::BeatAt(double x, double) {
  if (edit_mode_ != EditMode::Measures || !job_ || !job_->beats_ready || job_->beats.empty()) {
    return nullptr;
  }
  const double t = plots_manager_.XToTime(x);
  const std::vector<Beat>& beats = job_->beats;
  // Beats are in time order: the distance falls until the nearest, then rises. Of two at
  // the same distance the earlier wins.
  size_t best = 0;
  double best_distance = std::abs(beats[0].time - t);
  for (size_t i = 1; i < beats.size(); ++i) {
    const double distance = std::abs(beats[i].time - t);
    if (!(distance < best_distance)) break;
    best = i;
    best_distance = distance;
  }
  const int radius = static_cast<int>(ui_scale_ * 15.0);
  if (std::abs(plots_manager_.TimeToX(beats[best].time) - x) <= radius) return &beats[best];
  return nullptr;
}

size_t DisplayManager::NoteAt(double x, double y, bool whole_note) {
  if (edit_mode_ != EditMode::Notes || !job_ || !job_->IsEditable()) return kNoNote;
  const double t = plots_manager_.XToTime(x);
  const int key = plots_manager_.YToKeyIndex(y);
  NoteData& notes = job_->note_data;
  NoteData::NoteLock lock(notes.Lock());
  const int grid = notes.PositionAtOrBefore(t).grid_index;
  NoteCoverage coverage;
  notes.CoverageAtStep(key, grid, &coverage);
  std::vector<const std::vector<Note*>*> lists = {&coverage.starting, &coverage.in_triplet,
                                                  &coverage.ending};
  if (whole_note) lists.push_back(&coverage.spanning);
  for (const std::vector<Note*>* list : lists) {
    for (Note* note : *list) {
      if (note->StartPosition().time <= t && t <= note->StopPosition().time) {
        const std::set<size_t> index = notes.IndicesOf({note});
        if (!index.empty()) return *index.begin();
      }
    }
  }
  return kNoNote;
}

bool DisplayManager::NoteEdgeAt(double x, size_t note_index, int* edge) {
  if (edge) *edge = 0;
  if (!job_ || note_index == kNoNote) return false;
  NoteData::NoteLock lock(job_->note_data.Lock());
  const std::vector<Note>& list = job_->note_data.Notes();
  if (note_index >= list.size()) return false;
  const Note& note = list[note_index];
  const double t = plots_manager_.XToTime(x);
  const double s = note.StartPosition().time, e = note.StopPosition().time;
  // A third of the note's first grid step (of the whole note in a triplet), at most the
  // time of 20 pixels, so that short notes keep a body to grab.
  double w = note.StartPosition().step_seconds / 3.0;
  if (note.triplet) w = (e - s) / 3.0;
  const double z = std::min(w, plots_manager_.XToTime(x + 20) - t);
  const bool on_start = s <= t && t <= s + z;
  const bool on_stop = e - z <= t && t <= e;
  if (edge) *edge = on_start ? -1 : on_stop ? 1 : 0;
  return on_start || on_stop;
}
