// The writer's note-type tables and the tablature string assignment.
#include <gtest/gtest.h>

#include "formats/sheet/NoteType.h"
#include "formats/sheet/SheetStaves.h"
#include "formats/sheet/TabStrings.h"

namespace {

TEST(NoteTypes, DurationsRoundHalvesUpAtEveryGrid) {
  // At 24 divisions a dotted 32nd is 24 * 3/16 = 4.5 and rounds to 5, while a 64th is 1.5 and
  // rounds to 2. The triplet lists hold a third and two thirds of a quarter, 8 and 16.
  const struct {
    int divisions;
    std::vector<int> plain;
    std::vector<int> triplet;
  } cases[] = {
      {6, {24, 18, 12, 9, 6, 5, 3, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0}, {2, 4}},
      {24, {96, 72, 48, 36, 24, 18, 12, 9, 6, 5, 3, 2, 2, 1, 1, 1, 0}, {8, 16}},
      {48, {192, 144, 96, 72, 48, 36, 24, 18, 12, 9, 6, 5, 3, 2, 2, 1, 1}, {16, 32}},
  };
  for (const auto& c : cases) {
    std::vector<int> plain, triplet;
    for (const NoteType& type : MakeNoteTypes(c.divisions)) plain.push_back(type.duration);
    for (const NoteType& type : MakeTripletNoteTypes(c.divisions)) triplet.push_back(type.duration);
    EXPECT_EQ(plain, c.plain) << c.divisions;
    EXPECT_EQ(triplet, c.triplet) << c.divisions;
  }
  const std::vector<NoteType> types = MakeNoteTypes(24);
  EXPECT_EQ(types[0].type, "whole");
  EXPECT_FALSE(types[0].dotted);
  EXPECT_EQ(types[9].type, "32nd");
  EXPECT_TRUE(types[9].dotted);
  // The exact lengths fall strictly even where rounded durations tie, such as the two 2s.
  for (size_t i = 1; i < types.size(); ++i) EXPECT_LT(types[i].quarters, types[i - 1].quarters);
  // Every grid the writer uses (multiples of 6) has a one-division type before any of zero,
  // so cutting a length into types always ends.
  for (int divisions = 6; divisions <= 192; divisions += 6) {
    bool seen_one = false;
    for (const NoteType& type : MakeNoteTypes(divisions)) {
      if (type.duration == 0) {
        EXPECT_TRUE(seen_one) << divisions;
      }
      if (type.duration == 1 && !type.dotted) seen_one = true;
    }
  }
}

TEST(TabStrings, HighestNoteTakesTheFirstFreeStringInReach) {
  // Results are string number from 1 and fret, in the order of the input keys, with {-1, -1} for
  // unplaced notes. With strings {38, 43}, key 43 goes first and takes string 1 at fret 5, though
  // string 2 is open at 43; key 39 is then below the one string left.
  const struct {
    std::vector<int32_t> strings;
    int frets;
    std::vector<int32_t> keys;
    std::vector<TabPosition> expected;
  } cases[] = {
      {{}, 19, {40}, {{-1, -1}}},
      {{40}, -1, {40}, {{-1, -1}}},
      {{45, 40}, 0, {45, 41, 40}, {{1, 0}, {-1, -1}, {2, 0}}},
      {{43, 38}, 19, {30}, {{-1, -1}}},
      {{43, 38}, 19, {43, 43}, {{1, 0}, {2, 5}}},
      {{45, 40}, 5, {40, 45}, {{2, 0}, {1, 0}}},
      {{38, 43}, 5, {39, 43}, {{-1, -1}, {1, 5}}},
      {{43, 38}, 19, {50, 45, 44}, {{1, 7}, {2, 7}, {-1, -1}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AssignTabStrings({c.frets, c.strings}, c.keys), c.expected);
}

TEST(TabStrings, UnsetFretCountStillReachesTheStrings) {
  ExportSettings settings;
  settings.tablature = true;
  settings.string_keys = {43, 38, 34, 29, 24, 19};
  ASSERT_LT(settings.frets, 0);
  const std::vector<TabPosition> placed =
      AssignTabStrings(sheet::TabSettingsOf(settings), {19, 48, 62});
  EXPECT_EQ(placed, (std::vector<TabPosition>{{6, 0}, {2, 10}, {1, 19}}));
}

}  // namespace
