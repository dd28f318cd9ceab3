#pragma once
// Places the notes of one tablature event on strings: highest note first, each on the first
// free string (in string order) that reaches it within the fret limit. Pure function.
#include <cstdint>
#include <utility>
#include <vector>

struct TabStringSettings {
  int32_t frets = -1;                // highest usable fret; 0 is the open string
  std::vector<int32_t> string_keys;  // open key index of each string, string 1 first
};

// (string number from 1, fret); both -1 when the note found no string.
using TabPosition = std::pair<int32_t, int32_t>;

// One position per key, in the order of `keys`.
std::vector<TabPosition> AssignTabStrings(const TabStringSettings& settings,
                                          const std::vector<int32_t>& keys);
