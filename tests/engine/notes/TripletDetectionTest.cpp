// The triplet windows over detected notes, with the note store's triplet maker replaced by a
// recorder: which groups are offered, which windows are ruled out, where the walk goes next.
#include <gtest/gtest.h>

#include <vector>

#include "engine/notes/TripletDetection.h"

namespace {
constexpr double kStep = 0.125;  // 4 steps per quarter at 120 quarters per minute

NotePosition At(int grid, int measure = 0) {
  return NotePosition(grid * kStep, measure, grid % 16, kStep, grid, grid * 6LL);
}

Note Played(double onset, int start_grid, int stop_grid, int stop_measure = 0) {
  Note note(40, onset, stop_grid * kStep);
  note.start = At(start_grid);
  note.stop = At(stop_grid, stop_measure);
  return note;
}

// A quarter note played as a triplet from grid step `first`: onsets at its thirds, each
// filed under the nearest grid step.
std::vector<Note> QuarterTriplet(int first) {
  const double t0 = first * kStep;
  const double third = 4 * kStep / 3;
  return {Played(t0, first, first + 1), Played(t0 + third, first + 1, first + 3),
          Played(t0 + 2 * third, first + 3, first + 4)};
}

struct Recorder {
  std::vector<std::vector<Note*>> offered;
  bool answer = true;
  bool operator()(const std::vector<Note*>& group) {
    offered.push_back(group);
    return answer;
  }
};

std::vector<Note*> Pointers(std::vector<Note>& notes) {
  std::vector<Note*> p;
  for (Note& n : notes) p.push_back(&n);
  return p;
}

bool Find(std::vector<Note>& notes, Recorder& recorder) {
  return FindTriplets(Pointers(notes), {4, 8}, std::ref(recorder));
}
}  // namespace

TEST(TripletDetection, OnsetsAtThirdsAreOfferedAsOneGroup) {
  std::vector<Note> notes = QuarterTriplet(0);
  Recorder recorder;
  EXPECT_TRUE(Find(notes, recorder));
  ASSERT_EQ(recorder.offered.size(), 1u);
  EXPECT_EQ(recorder.offered[0], Pointers(notes));

  recorder = Recorder{{}, false};
  EXPECT_FALSE(Find(notes, recorder));
  EXPECT_EQ(recorder.offered.size(), 1u);
}

TEST(TripletDetection, WindowsThatCannotHoldATriplet) {
  struct Case {
    const char* name;
    std::vector<Note> notes;
  };
  std::vector<Note> on_grid = QuarterTriplet(0);
  on_grid[1].start_time = kStep;  // exactly on its grid step: the grid fits better
  std::vector<Note> across_bar = QuarterTriplet(14);
  across_bar[2].stop = At(18, 1);  // ends past the next measure's first step
  std::vector<Note> taken = QuarterTriplet(0);
  taken[2].triplet = std::make_shared<Triplet>(At(0), At(5));  // any triplet, even an invalid one
  std::vector<Note> too_long = QuarterTriplet(0);
  too_long[2].stop = At(6);  // a span of 6 steps is not allowed
  std::vector<Note> too_few = {Played(0, 0, 1), Played(0.2, 1, 2)};
  for (Case c : std::vector<Case>{{"on grid", on_grid},
                                  {"across barline", across_bar},
                                  {"already in a triplet", taken},
                                  {"disallowed length", too_long},
                                  {"three boundaries", too_few}}) {
    Recorder recorder;
    EXPECT_FALSE(Find(c.notes, recorder)) << c.name;
    EXPECT_TRUE(recorder.offered.empty()) << c.name;
  }
}

TEST(TripletDetection, NextWindowStartsAtTheLastBoundaryOfAMadeTriplet) {
  std::vector<Note> notes = QuarterTriplet(0);
  for (const Note& n : QuarterTriplet(4)) notes.push_back(n);
  Recorder recorder;
  EXPECT_TRUE(Find(notes, recorder));
  ASSERT_EQ(recorder.offered.size(), 2u);
  EXPECT_EQ(recorder.offered[0], (std::vector<Note*>{&notes[0], &notes[1], &notes[2]}));
  EXPECT_EQ(recorder.offered[1], (std::vector<Note*>{&notes[3], &notes[4], &notes[5]}));
}

TEST(TripletDetection, ANoteOnTheFirstBoundaryNeedsNoFit) {
  // A chord at the window's start: the second note of it is on its grid step and still joins.
  std::vector<Note> notes = QuarterTriplet(0);
  Note chord = notes[0];
  chord.key = 44;
  notes.push_back(chord);
  Recorder recorder;
  EXPECT_TRUE(Find(notes, recorder));
  ASSERT_EQ(recorder.offered.size(), 1u);
  EXPECT_EQ(recorder.offered[0].size(), 4u);
}
