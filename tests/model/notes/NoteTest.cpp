/*
 * Checks the value types beneath the note store, without a job: positions compared by fine index,
 * triplets that split a span into thirds, and notes that take their position from a valid triplet
 * or else from their own fields. Positions are built by At on a plain 4/4 grid. A whole step is
 * six fine steps, so a span of four steps, 24 fine, divides evenly into thirds of 8.
 */
#include <gtest/gtest.h>

#include <memory>

#include "model/beats/Beat.h"
#include "model/notes/Note.h"

namespace {
// A grid position with fine = 6 * grid, 4 grid steps per quarter, 16 per 4/4 measure.
NotePosition At(int grid, int measure = -1, double seconds_per_step = 0.125) {
  // A given measure overrides the one derived from the grid, and the step follows from it: At(16)
  // is step 0 of measure 1, but At(16, 0) is step 16 of measure 0.
  if (measure < 0) measure = grid / 16;
  return NotePosition(grid * seconds_per_step, measure, grid - measure * 16, seconds_per_step,
                      grid, int64_t(grid) * 6);
}
}  // namespace

TEST(NotePosition, ComparesByFineIndexOnly) {
  const NotePosition a(1.0, 0, 4, 0.1, 4, 24);
  // Equal to a in fine index alone; every other field differs.
  const NotePosition b(9.0, 3, 0, 0.2, 48, 24);
  const NotePosition c(0.5, 0, 3, 0.1, 3, 23);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_TRUE(a <= b && a >= b);
  EXPECT_TRUE(c < a && c <= a && a > c && a >= c && c != a);
  EXPECT_FALSE(a < b || a > b);
}

TEST(NotePosition, DefaultIsUnset) {
  const NotePosition p;
  EXPECT_EQ(p.time, -1.0);
  EXPECT_EQ(p.measure, -1);
  EXPECT_EQ(p.grid_index, -1);
  EXPECT_EQ(p.fine_index, -1);
}

TEST(Triplet, FourStepsDivideIntoThirdsOfEightFineSteps) {
  const Triplet t(At(4), At(8));
  ASSERT_TRUE(t.valid);
  EXPECT_EQ(t.length_exponent, 1);
  ASSERT_EQ(t.parts.size(), 3u);
  const int64_t fine[4] = {24, 32, 40, 48};
  // The fine boundaries meet exactly, but the grid indexes of neighbouring thirds overlap. Fine 32
  // is 5.33 steps, so the first third stops at 6 and the second starts at 5.
  const int grid_start[3] = {4, 5, 6};
  const int grid_stop[3] = {6, 7, 8};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t.parts[i].first.fine_index, fine[i]) << i;
    EXPECT_EQ(t.parts[i].second.fine_index, fine[i + 1]) << i;
    EXPECT_EQ(t.parts[i].first.grid_index, grid_start[i]) << i;
    EXPECT_EQ(t.parts[i].second.grid_index, grid_stop[i]) << i;
    EXPECT_EQ(t.parts[i].second.step_in_measure, grid_stop[i]) << i;
    EXPECT_EQ(t.parts[i].second.step_seconds, 0.0);
  }
  EXPECT_EQ(t.parts[0].first.step_seconds, 0.125);  // the first start keeps the span's start
  EXPECT_DOUBLE_EQ(t.parts[1].first.time, 0.5 + 0.5 / 3);
  EXPECT_EQ(t.start_time, 0.5);
  EXPECT_EQ(t.stop_time, 1.0);
  EXPECT_EQ(t.Span().first, At(4));
  EXPECT_EQ(t.Span().second, At(8));
}

TEST(Triplet, BoundariesBetweenGridStepsRoundDownForStartsAndUpForStops) {
  const Triplet t(At(10), At(14));
  ASSERT_TRUE(t.valid);
  EXPECT_EQ(t.parts[1].first.fine_index, 68);
  EXPECT_EQ(t.parts[1].first.grid_index, 11);
  EXPECT_EQ(t.parts[0].second.fine_index, 68);
  EXPECT_EQ(t.parts[0].second.grid_index, 12);
}

TEST(Triplet, SpanLengthRules) {
  struct Case {
    // The exponent in this table is the base-2 logarithm of the step count, rounded up, minus one:
    // 6 gives 3 - 1 = 2. It is set for lengths that are not powers of two as well, so it does not
    // tell whether a triplet is valid.
    int steps;
    bool valid;
    int exponent;
  } cases[] = {{4, true, 1}, {8, true, 2}, {16, true, 3}, {3, false, 1},
               {6, false, 2}, {12, false, 3}, {0, false, -1}};
  for (const Case& c : cases) {
    // Forcing measure 0 keeps the 16-step span from counting as one that crosses a barline.
    const Triplet t(At(0), At(c.steps, 0));
    EXPECT_EQ(t.valid, c.valid) << c.steps;
    EXPECT_EQ(t.length_exponent, c.exponent) << c.steps;
    if (c.valid) {
      EXPECT_EQ(t.parts.size(), 3u);
      EXPECT_EQ(t.parts[1].first.fine_index, c.steps * 2) << c.steps;
    } else {
      // An invalid triplet has a single part that covers the whole span, so code that indexes
      // parts must check valid first.
      ASSERT_EQ(t.parts.size(), 1u) << c.steps;
      EXPECT_EQ(t.parts[0].second.fine_index, c.steps * 6) << c.steps;
    }
  }
}

TEST(Triplet, MayEndOnlyOnTheNextMeasuresFirstStep) {
  const Triplet to_next_downbeat(At(12), At(16));
  ASSERT_TRUE(to_next_downbeat.valid);
  // Every boundary carries the start's measure: the last stop shows one past its end.
  EXPECT_EQ(to_next_downbeat.parts[2].second.measure, 0);
  EXPECT_EQ(to_next_downbeat.parts[2].second.step_in_measure, 16);

  EXPECT_FALSE(Triplet(At(13), At(17)).valid);         // step 1 of the next measure
  // The fine span equals that of the valid case above; the measure number alone rules it out.
  EXPECT_FALSE(Triplet(At(12), At(16, 2)).valid);      // two measures later
  EXPECT_EQ(Triplet(At(13), At(17)).length_exponent, -1);
}

TEST(Triplet, UnevenFineSpanIsInvalid) {
  NotePosition stop = At(4);
  stop.fine_index += 1;  // 25 fine steps do not divide by three
  const Triplet t(At(0), stop);
  EXPECT_FALSE(t.valid);
  // The length still counts as four grid steps, so only the division into thirds fails.
  EXPECT_EQ(t.length_exponent, 1);
}

TEST(Note, DefaultsAndComparators) {
  const Note n;
  EXPECT_EQ(n.key, -1);
  EXPECT_EQ(n.volume, 64);
  EXPECT_EQ(n.group, 1);
  EXPECT_EQ(n.candidate_start_time, -1.0);
  EXPECT_EQ(n.start.time, -1.0);
  EXPECT_FALSE(n.InTriplet());

  Note low(10, 0.0), high(20, 0.0);
  low.probability = 0.9f;
  high.probability = 0.1f;
  EXPECT_TRUE(NoteKeyLess(low, high));
  EXPECT_TRUE(NoteProbabilityLess(high, low));
  EXPECT_TRUE(BeatTimeLess(Beat(1, 0.5), Beat(2, 1.0)));
  // Equal times must compare false both ways, as the strict ordering of std::sort requires.
  EXPECT_FALSE(BeatTimeLess(Beat(1, 1.0), Beat(2, 1.0)));
}

TEST(Note, PositionsHonourOnlyAValidTriplet) {
  Note n(40, 0.5);
  n.start = At(4);
  n.stop = At(6);
  n.triplet = std::make_shared<Triplet>(At(4), At(8));
  n.triplet_index = 1;
  EXPECT_TRUE(n.InTriplet());
  EXPECT_EQ(n.StartPosition().fine_index, 32);
  EXPECT_EQ(n.StopPosition().fine_index, 40);
  // The index is not trusted to be in range: 5 falls back to the first third, fine 24..32.
  n.triplet_index = 5;  // out of range: the first third
  EXPECT_EQ(n.StartPosition().fine_index, 24);
  EXPECT_EQ(n.StopPosition().fine_index, 32);

  n.triplet = std::make_shared<Triplet>(At(4), At(10));  // six steps: invalid
  EXPECT_FALSE(n.InTriplet());
  EXPECT_EQ(n.StartPosition(), At(4));
  EXPECT_EQ(n.StopPosition(), At(6));
}

TEST(Note, OpenStopTimeInATripletIsTheTripletsEnd) {
  Note n(40, 0.5);
  // Ten steps of 0.125 s put the span's end at 1.25 s. StopTime uses it only while the note's own
  // stop_time is open (0.0), unlike StartPosition and StopPosition, which ignore an invalid
  // triplet.
  n.triplet = std::make_shared<Triplet>(At(4), At(10));  // valid or not, it counts
  EXPECT_EQ(n.StopTime(), 1.25);
  n.stop_time = 0.7;
  EXPECT_EQ(n.StopTime(), 0.7);
  n.triplet.reset();
  n.stop_time = 0.0;
  EXPECT_EQ(n.StopTime(), 0.0);
}

TEST(NotesSpan, EarliestStartLatestStopAndOnsets) {
  Note a(40, 0.0), b(41, 0.0), c(42, 0.0);
  a.start = At(8);
  a.stop = At(10);
  b.start = At(4);
  b.stop = At(6);
  // Map keys compare by fine index, so this start joins a's entry in spite of its time of 99 s,
  // and the entry keeps a's position as its key.
  c.start = NotePosition(99.0, 0, 8, 0.1, 8, 48);  // same fine index as a, other time
  c.stop = At(12);
  std::map<NotePosition, std::vector<Note*>> by_start;
  const auto span = NotesSpan({&a, &b, &c}, &by_start);
  EXPECT_EQ(span.first.fine_index, 24);
  EXPECT_EQ(span.second.fine_index, 72);
  ASSERT_EQ(by_start.size(), 2u);
  EXPECT_EQ(by_start.begin()->second, std::vector<Note*>{&b});
  const auto& shared = by_start.rbegin()->second;
  EXPECT_EQ(shared, (std::vector<Note*>{&a, &c}));
  EXPECT_EQ(by_start.rbegin()->first.time, a.start.time);  // keyed by the first one filed
  // The map argument may be left out when only the span is needed.
  EXPECT_EQ(NotesSpan({&a}).first, a.start);
}

TEST(NotesSpanTest, EmptyGroupGivesUnsetPositions) {
  std::map<NotePosition, std::vector<Note*>> by_start;
  // With no notes there is no earliest or latest, so both ends stay at the default fine index of
  // -1; callers must check for that before using the span.
  const auto span = NotesSpan({}, &by_start);
  EXPECT_EQ(span.first.fine_index, NotePosition().fine_index);
  EXPECT_EQ(span.second.fine_index, NotePosition().fine_index);
  EXPECT_TRUE(by_start.empty());
}
