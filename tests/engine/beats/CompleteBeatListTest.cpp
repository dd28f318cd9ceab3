// Completing a beat list to start and end on downbeats.
#include <gtest/gtest.h>

#include "engine/beats/CompleteBeatList.h"

namespace {
// The pairs are compared with exact equality, which holds because every expected time is a
// multiple of 0.5 and so exact in binary.
std::vector<std::pair<double, int>> TimesAndNumbers(const std::vector<Beat>& beats) {
  std::vector<std::pair<double, int>> out;
  for (const Beat& b : beats) out.emplace_back(b.time, b.number);
  return out;
}
}  // namespace

TEST(CompleteBeatList, PrependsToADownbeatAndAppendsPastTheStop) {
  std::vector<Beat> beats = {Beat(3, 1.0), Beat(4, 1.5), Beat(1, 2.0)};
  // The given beats are 0.5 apart, so beat 3 at 1.0 is led back to number 1 at 0.0. Going forward,
  // 3.5 is already past the stop at 3.2 but is beat 4, so one more beat closes the list.
  CompleteBeatList(4, beats, 0.0, 3.2);
  const std::vector<std::pair<double, int>> expected = {
      {0.0, 1}, {0.5, 2}, {1.0, 3}, {1.5, 4}, {2.0, 1}, {2.5, 2}, {3.0, 3}, {3.5, 4}, {4.0, 1}};
  EXPECT_EQ(TimesAndNumbers(beats), expected);
  for (const Beat& b : beats) {
    EXPECT_EQ(b.time_signature_top, 0);
    EXPECT_EQ(b.key_signature, 1000);
  }
}

TEST(CompleteBeatList, EmptyListStartsAtTheStartTime) {
  std::vector<Beat> beats;
  // With no beats to take a spacing from, the list steps by 0.5. The stop falls on beat 2, so it
  // runs on to the downbeat at 13.0.
  CompleteBeatList(3, beats, 10.0, 12.0);
  const std::vector<std::pair<double, int>> expected = {
      {10.0, 1}, {10.5, 2}, {11.0, 3}, {11.5, 1}, {12.0, 2}, {12.5, 3}, {13.0, 1}};
  EXPECT_EQ(TimesAndNumbers(beats), expected);
}

TEST(CompleteBeatList, BeatsThatDoNotAdvanceStillEnd) {
  // Equal or reversed times at the end (possible in damaged project files) must not loop.
  for (double second : {1.0, 0.5}) {
    // The last interval is 0 for the first value and -0.5 for the second, so neither can be used
    // as a step towards the stop.
    std::vector<Beat> beats = {Beat(1, 1.0), Beat(2, second)};
    CompleteBeatList(4, beats, 0.0, 3.0);
    EXPECT_EQ(beats.back().number, 1);
    EXPECT_GT(beats.back().time, 3.0);
    EXPECT_LT(beats.size(), 20u);
  }
  std::vector<Beat> one = {Beat(2, 0.0)};
  CompleteBeatList(0, one, 0.0, 1.0);  // a meter below 1 counts as 1
  EXPECT_EQ(one.front().number, 1);
  EXPECT_GT(one.back().time, 1.0);
}
