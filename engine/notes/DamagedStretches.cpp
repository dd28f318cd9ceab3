/*
 * Removes repeated onsets around silenced damage by marking them for every stretch first and
 * compacting the list once at the end.
 */
#include "engine/notes/DamagedStretches.h"

#include <algorithm>

#include "engine/notes/NoteDetections.h"

void DropOnsetsAcrossDamage(const std::vector<std::pair<double, double>>& stretches,
                            std::vector<Note>& detections) {
  if (stretches.empty()) return;
  std::vector<bool> drop(detections.size(), false);
  for (const auto& [from, to] : stretches) {
    const double first = from - kBeforeDamageSeconds, last = to + kAfterDamageSeconds;
    for (std::size_t i = 0; i < detections.size(); ++i) {
      const Note& onset = detections[i];
      if (onset.start_time < first || onset.start_time >= last) continue;
      // The whole list is searched, so it need not be sorted, and a detection already marked still
      // counts as the earlier strike. For a stretch 10.0 to 10.2, an onset at 10.3 goes if its key
      // was struck from 5.85 up to 9.85.
      const bool held = std::any_of(detections.begin(), detections.end(), [&](const Note& before) {
        return before.key == onset.key && before.probability >= kNoteProbability &&
               before.start_time < first && before.start_time >= first - kHeldSeconds;
      });
      if (held) drop[i] = true;
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < detections.size(); ++i)
    if (!drop[i]) detections[kept++] = std::move(detections[i]);
  detections.resize(kept);
}
