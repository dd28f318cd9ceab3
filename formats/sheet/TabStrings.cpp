/*
 * Gives simultaneous notes a string and fret each, working through the keys from high to low while
 * filling the result by original index.
 */
#include "formats/sheet/TabStrings.h"

#include <algorithm>

std::vector<TabPosition> AssignTabStrings(const TabStringSettings& settings,
                                          const std::vector<int32_t>& keys) {
  std::vector<TabPosition> result(keys.size(), TabPosition(-1, -1));
  std::vector<size_t> order(keys.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Highest note first; equal keys keep their order in the event.
  std::stable_sort(order.begin(), order.end(),
                   [&keys](size_t a, size_t b) { return keys[a] > keys[b]; });

  std::vector<bool> used(settings.string_keys.size(), false);
  // With open strings 24 and 19 and a limit of 12, keys {20, 26} give {(2, 1), (1, 2)}: 26 takes
  // string 1 first, which leaves string 2 for 20.
  for (size_t i : order) {
    for (size_t s = 0; s < settings.string_keys.size(); ++s) {
      if (used[s]) continue;
      const int32_t fret = keys[i] - settings.string_keys[s];
      if (fret < 0 || fret > settings.frets) continue;
      used[s] = true;
      result[i] = TabPosition(int32_t(s + 1), fret);
      break;
    }
  }
  return result;
}
