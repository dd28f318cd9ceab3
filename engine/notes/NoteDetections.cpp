#include "engine/notes/NoteDetections.h"

#include <algorithm>
#include <cmath>
#include <tuple>

void SortDetections(std::vector<Note>& detections) {
  std::sort(detections.begin(), detections.end(), [](const Note& a, const Note& b) {
    return std::make_tuple(a.key, a.start_time, -a.probability) <
           std::make_tuple(b.key, b.start_time, -b.probability);
  });
}

namespace {
bool Near(const Note& a, const Note& b) {
  return std::abs(a.start_time - b.start_time) <= kDetectionMergeSeconds;
}

// The merge walk over one key's run, held as indices into the detection list. Returns the
// survivors in order.
std::vector<size_t> MergeRun(const std::vector<Note>& detections, std::vector<size_t> run) {
  size_t i = 0;
  while (i < run.size()) {
    if (run.size() == 1) break;
    const Note& current = detections[run[i]];
    // The first other detection of the run close to the current one. Start times ascend
    // within the run, so the close ones are neighbours of i: look back, then one ahead.
    size_t j = run.size();
    for (size_t k = i; k > 0 && Near(detections[run[k - 1]], current); --k) j = k - 1;
    if (j == run.size() && i + 1 < run.size() && Near(detections[run[i + 1]], current)) j = i + 1;
    if (j == run.size()) {
      ++i;
      continue;
    }
    if (detections[run[j]].probability > current.probability) {
      run.erase(run.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    run.erase(run.begin() + static_cast<std::ptrdiff_t>(j));
    // A removed partner before i moves the current detection to i - 1: the next examined is
    // the one after it, which is now at i.
    if (j > i) ++i;
  }
  return run;
}
}  // namespace

void MergeNearDetections(std::vector<Note>& detections) {
  std::vector<Note> kept;
  kept.reserve(detections.size());
  size_t first = 0;
  while (first < detections.size()) {
    size_t last = first;
    while (last + 1 < detections.size() && detections[last + 1].key == detections[first].key) ++last;
    std::vector<size_t> run;
    run.reserve(last - first + 1);
    for (size_t k = first; k <= last; ++k) run.push_back(k);
    for (size_t k : MergeRun(detections, std::move(run))) kept.push_back(std::move(detections[k]));
    first = last + 1;
  }
  detections = std::move(kept);
}

void SplitDetections(std::vector<Note>& detections, std::vector<Note>& notes,
                     std::vector<Note>& candidates) {
  for (Note& detection : detections)
    (detection.probability >= kNoteProbability ? notes : candidates).push_back(std::move(detection));
  detections.clear();
}
