#pragma once
// Checks over a written score: every measure of every staff is filled exactly, and the notes
// that start (not tied from before) are listed for comparison with the input notes.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/formats/XmlTree.h"

namespace scorechecks {

struct ScoreWalk {
  std::vector<std::string> errors;
  // (onset in divisions from the first beat, piano key index) of every written note that is
  // not tied from an earlier one.
  std::multiset<std::pair<int64_t, int>> starts;
};

// Walks the part's measures. In every measure and every staff in 1..staves, the durations of
// the notes and rests that are not chord members must add up to measure_lengths[i], and the
// backups must return exactly to the measure's start.
ScoreWalk WalkScore(const testxml::XmlNode& score, const std::vector<int64_t>& measure_lengths,
                    int staves);

// The piano key index (0 = A0) of a note element's pitch; -1 for a rest.
int KeyOfPitch(const testxml::XmlNode& note);

}  // namespace scorechecks
