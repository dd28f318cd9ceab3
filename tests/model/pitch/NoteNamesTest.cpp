#include <gtest/gtest.h>

#include <algorithm>

#include "model/pitch/NoteNames.h"
#include "model/settings/Preferences.h"

namespace {

// A spelling as "Bb", "C#" or "B#-1" (accidental as b/#, then a non-zero octave offset).
std::string Written(const PitchSpelling& s) {
  std::string text = s.name + (s.accidental > 0 ? "#" : s.accidental < 0 ? "b" : "");
  if (s.octave_offset != 0) text += std::to_string(s.octave_offset);
  return text;
}

struct KeyTable {
  int key_signature;
  std::vector<std::string> spellings;  // pitch classes 0 (A) to 11 (G#)
  std::vector<int> out_of_key;         // sorted
};

const std::vector<std::string> kSharpKeys = {"A", "A#", "B", "C",  "C#", "D",
                                             "D#", "E", "F", "F#", "G",  "G#"};
const std::vector<std::string> kFlatKeys = {"A", "Bb", "B", "C",  "Db", "D",
                                            "Eb", "E", "F", "Gb", "G",  "Ab"};

const std::vector<KeyTable> kTables = {
    {0, {"A", "Bb", "B", "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#"}, {1, 4, 6, 9, 11}},
    {1, kSharpKeys, {1, 4, 6, 8, 11}},
    {2, kSharpKeys, {1, 3, 6, 8, 11}},
    {3, kSharpKeys, {1, 3, 6, 8, 10}},
    {4, kSharpKeys, {1, 3, 5, 8, 10}},
    {5, kSharpKeys, {0, 3, 5, 8, 10}},
    {6, {"A", "A#", "B", "C", "C#", "D", "D#", "E", "E#", "F#", "G", "G#"}, {0, 3, 5, 7, 10}},
    {7, {"A", "A#", "B", "B#-1", "C#", "D", "D#", "E", "E#", "F#", "G", "G#"}, {0, 2, 5, 7, 10}},
    {-1, kFlatKeys, {2, 4, 6, 9, 11}},
    {-2, kFlatKeys, {2, 4, 7, 9, 11}},
    {-3, kFlatKeys, {0, 2, 4, 7, 9}},
    {-4, kFlatKeys, {0, 2, 5, 7, 9}},
    {-5, kFlatKeys, {0, 2, 5, 7, 10}},
    {-6, {"A", "Bb", "Cb1", "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab"}, {0, 3, 5, 7, 10}},
    {-7, {"A", "Bb", "Cb1", "C", "Db", "D", "Eb", "Fb", "F", "Gb", "G", "Ab"}, {0, 3, 5, 8, 10}},
};

}  // namespace

TEST(NoteNames, SpellsEveryKeySignature) {
  NoteNames names;
  for (const KeyTable& t : kTables) {
    std::vector<int> out_of_key = names.OutOfKeyPitchClasses(t.key_signature);
    std::vector<int> sorted = out_of_key;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, t.out_of_key) << "key " << t.key_signature;
    for (int pc = 0; pc < 12; ++pc) {
      // Keys in different octaves share their pitch class's spelling.
      const PitchSpelling s = names.Spelling(pc + 36, t.key_signature);
      EXPECT_EQ(Written(s), t.spellings[pc]) << "key " << t.key_signature << " pc " << pc;
      const bool listed = std::find(sorted.begin(), sorted.end(), pc) != sorted.end();
      EXPECT_EQ(s.out_of_key, listed) << "key " << t.key_signature << " pc " << pc;
    }
  }
  // Stored in the order of the scale steps 1, 3, 6, 8, 10 above the tonic (C).
  EXPECT_EQ(names.OutOfKeyPitchClasses(0), (std::vector<int>{4, 6, 9, 11, 1}));
}

TEST(NoteNames, KeyNamesAndOctaves) {
  NoteNames names;
  EXPECT_EQ(names.KeyName(0), "A0");
  EXPECT_EQ(names.KeyName(39), "C4");
  EXPECT_EQ(names.KeyName(87), "C8");
  const PitchSpelling b_flat = names.Spelling(1, 0);
  EXPECT_EQ(names.KeyName(1), QString::fromStdString("B" + b_flat.symbols->flat + "0"));
  EXPECT_EQ(NoteNames::Octave(2), 0);  // B0
  EXPECT_EQ(NoteNames::Octave(3), 1);  // C1
  // B sharp in 7 sharps is written an octave lower than key 39's octave 4.
  EXPECT_EQ(NoteNames::Octave(39) + names.Spelling(39, 7).octave_offset, 3);
  EXPECT_EQ(NoteNames::Octave(38) + names.Spelling(38, -6).octave_offset, 4);
}

TEST(NoteNames, SolfegeFollowsThePreferenceAfterRebuilding) {
  Preferences preferences;
  NoteNames names(&preferences);
  EXPECT_FALSE(names.UsesSolfege());
  preferences.do_re_mi = true;
  names.BuildTables();
  EXPECT_TRUE(names.UsesSolfege());
  EXPECT_EQ(names.KeyName(0), "LA0");
  const PitchSpelling g_sharp = names.Spelling(11, 0);
  EXPECT_EQ(g_sharp.name, "SOL");
  EXPECT_EQ(g_sharp.accidental, 1);
  EXPECT_EQ(names.Spelling(39, 7).name, "SI");
}

TEST(NoteNames, TransposingPrefersFlatKeysOnTies) {
  NoteNames names;
  struct Case {
    int key, semitones, expected;
  };
  const std::vector<Case> cases = {
      {0, 11, -7},  // C flat, not B
      {0, 6, -6},   // G flat, not F sharp
      {0, 1, -5},   // D flat, not C sharp
      {2, -2, 0},   // D down to C
      {0, 7, 1},    // C up to G
      {-3, 2, -1},  // E flat up to F
      {0, -1, -7},  // C down to B is C flat
      {0, 25, -5},  // two octaves and a semitone
      {5, 0, 5},    // no change keeps even the enharmonic spelling
      {-7, 0, -7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names.TransposeKeySignature(c.key, c.semitones), c.expected)
        << c.key << " by " << c.semitones;
  }
}

TEST(NoteNames, InvalidKeySignaturesGiveEmptyAnswers) {
  NoteNames names;
  for (int key_signature : {8, -8, 1000, -1000}) {
    const PitchSpelling s = names.Spelling(40, key_signature);
    EXPECT_TRUE(s.name.empty());
    EXPECT_EQ(s.accidental, 0);
    EXPECT_FALSE(s.out_of_key);
    EXPECT_TRUE(names.OutOfKeyPitchClasses(key_signature).empty());
    EXPECT_EQ(names.TransposeKeySignature(key_signature, 3), key_signature);
  }
  EXPECT_EQ(Written(names.Spelling(-1, 0)), "G#");  // a negative key index wraps, no bad read
}
