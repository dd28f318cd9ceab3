/*
 * Decides whether a key and time lie in one rectangle or in a union of them. The list's Contains
 * rejects points outside the bounding rectangle before it searches the areas, so bounds must be up
 * to date: Add extends them as it goes, and RecomputeBounds rebuilds them after direct edits.
 */
#include "model/notes/SpectrogramArea.h"

#include <algorithm>

namespace {
// Widens the four bounds only; the `whole` flag of the bounding area stays as it is.
void Widen(SpectrogramArea& bounds, const SpectrogramArea& area) {
  bounds.key_low = std::min(bounds.key_low, area.key_low);
  bounds.start = std::min(bounds.start, area.start);
  bounds.key_high = std::max(bounds.key_high, area.key_high);
  bounds.stop = std::max(bounds.stop, area.stop);
}
}  // namespace

bool SpectrogramArea::Contains(int key, double time) const {
  if (whole) return true;
  const double k = key;
  return key_low <= k && k <= key_high && start <= time && time <= stop;
}

void SpectrogramAreaList::Add(const SpectrogramArea& area) {
  // The first area replaces the default bounds, whose zeros would otherwise stretch the rectangle
  // to the origin.
  if (areas.empty())
    bounds = area;
  else
    Widen(bounds, area);
  areas.push_back(area);
}

bool SpectrogramAreaList::Contains(int key, double time) const {
  if (areas.empty() || !bounds.Contains(key, time)) return false;
  return std::any_of(areas.begin(), areas.end(),
                     [&](const SpectrogramArea& a) { return a.Contains(key, time); });
}

void SpectrogramAreaList::RecomputeBounds() {
  // With no areas the old bounds remain, but Contains tests the list before it reads them.
  if (areas.empty()) return;
  bounds = areas.front();
  for (size_t i = 1; i < areas.size(); ++i) Widen(bounds, areas[i]);
}
