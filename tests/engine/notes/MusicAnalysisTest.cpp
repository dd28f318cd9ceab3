// The opening key signature from the notes' pitch classes and the tempo of the first beat
// interval.
#include <gtest/gtest.h>

#include "engine/notes/MusicAnalysis.h"
#include "model/pitch/NoteNames.h"
#include "model/job/TranscriptionJob.h"

namespace {
// Pitch classes count from A = 0.
enum { A = 0, As = 1, B = 2, C = 3, Cs = 4, D = 5, Ds = 6, E = 7, F = 8, Fs = 9, G = 10, Gs = 11 };

// Classes not listed stay at zero, and a class listed twice keeps its last count, not the sum.
std::array<int, 12> Counts(std::initializer_list<std::pair<int, int>> classes) {
  std::array<int, 12> counts{};
  for (auto [pitch_class, count] : classes) counts[pitch_class] = count;
  return counts;
}
}  // namespace

TEST(MusicAnalysis, KeySignatureLeavesFewestNotesOutside) {
  const NoteNames names;
  const std::pair<int, int> white[] = {{A, 3}, {B, 3}, {C, 3}, {D, 3}, {E, 3}, {F, 3}, {G, 3}};
  // The two arguments replace the counts of F and F sharp; the other white keys keep 3 each. With
  // (2, 3), signature 0 leaves three F sharps outside and 1 leaves only two Fs, so 1 wins. With
  // (3, 3) both leave three, and the tie goes to 0.
  auto white_with = [&](int f_count, int fs_count) {
    std::array<int, 12> counts{};
    for (auto [pc, n] : white) counts[pc] = n;
    counts[F] = f_count;
    counts[Fs] = fs_count;
    return counts;
  };
  struct Case {
    const char* name;
    std::array<int, 12> counts;
    // Sharps are positive, flats negative. Where two spellings cover the same notes, 6 is expected
    // over -6, but -5 over 7.
    int expected;
  } cases[] = {
      {"no notes", {}, 0},
      {"white keys", white_with(3, 0), 0},
      {"fewer F than F sharp", white_with(2, 3), 1},
      {"as many F as F sharp", white_with(3, 3), 0},
      {"pentatonic", Counts({{C, 2}, {D, 2}, {E, 2}, {G, 2}, {A, 2}}), 0},
      {"F sharp or G flat major", Counts({{Fs, 1}, {Gs, 1}, {As, 1}, {B, 1}, {Cs, 1}, {Ds, 1}, {F, 1}}), 6},
      {"C sharp or D flat major", Counts({{Cs, 1}, {Ds, 1}, {F, 1}, {Fs, 1}, {Gs, 1}, {As, 1}, {C, 1}}), -5},
  };
  for (const Case& c : cases) EXPECT_EQ(MusicAnalysis::ChooseKeySignature(c.counts, names), c.expected) << c.name;
}

TEST(MusicAnalysis, RunStoresKeyAndRoundedTempoOnTheFirstBeat) {
  // 60 / 0.5 is exactly 120; 60 / 0.51 is about 117.6, which must round up to 118 and not be cut
  // to 117.
  for (auto [interval, tempo] : {std::pair<double, int>{0.5, 120}, {0.51, 118}}) {
    auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
    job->beats_analyzer.SetBeats({Beat(1, 0.0, 2, 4), Beat(2, interval), Beat(1, 2 * interval)});
    // Notes of G major: one F sharp, no F.
    std::vector<Note> notes;
    // Keys also count from A, so key % 12 is the pitch class: 21 gives 9, the F sharp.
    for (int key : {10, 12, 14, 15, 17, 19, 21}) notes.emplace_back(key, 0.1 * key);
    job->note_data.SetNotes({}, notes);
    MusicAnalysis().Run(job);
    EXPECT_EQ(job->beats.front().key_signature, 1);
    EXPECT_EQ(job->beats.front().tempo, tempo) << interval;
    EXPECT_TRUE(job->beats_ready);
    // No interval follows the last beat, yet it must report the same tempo.
    EXPECT_EQ(job->beats_analyzer.TempoOfBeat(&job->beats.back()), tempo);
  }
}

TEST(MusicAnalysis, JobWithoutBeatsIsLeftAlone) {
  auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  // With no first beat to hold the results, Run must return without adding one.
  MusicAnalysis().Run(job);
  EXPECT_TRUE(job->beats.empty());
  EXPECT_FALSE(job->beats_ready);
}
