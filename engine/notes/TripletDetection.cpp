#include "engine/notes/TripletDetection.h"

#include <cmath>
#include <map>

namespace {
// Start and stop positions of every note, ordered, one per fine index (the first one seen).
std::vector<NotePosition> Boundaries(const std::vector<Note*>& notes) {
  std::map<int64_t, NotePosition> by_fine;
  for (const Note* note : notes) {
    by_fine.emplace(note->StartPosition().fine_index, note->StartPosition());
    by_fine.emplace(note->StopPosition().fine_index, note->StopPosition());
  }
  std::vector<NotePosition> boundaries;
  boundaries.reserve(by_fine.size());
  for (const auto& entry : by_fine) boundaries.push_back(entry.second);
  return boundaries;
}

// Near 1 when the onset lies at a third point and far from its grid step, near 0 when the
// grid step fits better.
double ThirdFit(const Note& note, const NotePosition& first, double third) {
  const double t = note.start_time;
  const double grid_time = note.StartPosition().time;
  const int k = static_cast<int>((t - first.time) / third + 0.5);
  const double to_third = std::abs(t - (first.time + k * third));
  const double to_grid = std::abs(t - grid_time);
  return to_grid / (to_third + to_grid + 1e-7);
}

// The notes of the window first..last, or empty when one of them rules the window out.
std::vector<Note*> WindowGroup(const std::vector<Note*>& notes, const NotePosition& first,
                               const NotePosition& last) {
  const double third = (last.time - first.time) / 3.0;
  std::vector<Note*> group;
  for (Note* note : notes) {
    if (note->StartPosition() < first || note->StopPosition() > last) continue;
    if (note->triplet) return {};
    if (note->StartPosition() != first && ThirdFit(*note, first, third) < kTripletFitRatio)
      return {};
    group.push_back(note);
  }
  return group;
}
}  // namespace

bool FindTriplets(const std::vector<Note*>& notes, const std::set<int>& allowed,
                  const std::function<bool(const std::vector<Note*>&)>& make_triplet) {
  const std::vector<NotePosition> boundaries = Boundaries(notes);
  const size_t n = boundaries.size();
  bool made = false;
  size_t i = 0;
  while (n >= 4 && i < n - 3) {
    const NotePosition& first = boundaries[i];
    const NotePosition& last = boundaries[i + 3];
    if (first.measure != last.measure || allowed.count(last.grid_index - first.grid_index) == 0) {
      ++i;
      continue;
    }
    const std::vector<Note*> group = WindowGroup(notes, first, last);
    if (!group.empty() && make_triplet(group)) {
      made = true;
      i += 3;
    } else {
      ++i;
    }
  }
  return made;
}
