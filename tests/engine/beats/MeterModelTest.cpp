// The bar-pointer model: its state space, transitions and Viterbi decoding.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "engine/beats/MeterModel.h"

namespace {

// Peaks every `spacing` frames, every `beats_per_bar`-th one a downbeat, starting at `offset`.
std::vector<ActivationRow> PeakActivations(int frames, int spacing, int beats_per_bar,
                                           int offset = 0) {
  std::vector<ActivationRow> rows(frames, ActivationRow{0.01f, 0.01f});
  for (int t = offset, beat = 0; t < frames; t += spacing, ++beat) {
    if (beat % beats_per_bar == 0) {
      // A row is {beat, downbeat}. The quiet rows hold 0.01, not zero, so their logarithms stay
      // finite.
      rows[t] = {0.05f, 0.9f};
    } else {
      rows[t] = {0.9f, 0.05f};
    }
  }
  return rows;
}

// Frames at which the decoded path enters a beat range, with the beat index in the bar.
std::vector<std::pair<int, int>> BeatStarts(const MeterModel& m) {
  std::vector<std::pair<int, int>> starts;
  for (size_t t = 0; t < m.path.size(); ++t) {
    // A pointer above 0 means the state lies in a beat or downbeat range. Only the step from
    // outside to inside counts, so a range lasting several frames gives one start.
    const bool in = m.observation_pointers[m.path[t]] > 0;
    const bool was = t > 0 && m.observation_pointers[m.path[t - 1]] > 0;
    if (in && !was) {
      // The path begins at first_frame, so t is shifted to a frame of the input. Truncating the
      // position leaves the beat's index: 2.03 becomes 2.
      starts.emplace_back(m.first_frame + static_cast<int>(t),
                          static_cast<int>(m.state_space.state_positions[m.path[t]]));
    }
  }
  return starts;
}

}  // namespace

TEST(TempoStateSpace, SixtyIntervalsFrom28To109) {
  TempoStateSpace tempo;
  EXPECT_EQ(tempo.interval_count, 60);
  EXPECT_EQ(tempo.intervals.front(), 28);
  EXPECT_EQ(tempo.intervals.back(), 109);
  // Each interval has one state per frame, so the sum of the intervals is also the state count.
  EXPECT_EQ(std::accumulate(tempo.intervals.begin(), tempo.intervals.end(), 0), 3719);
  EXPECT_EQ(tempo.state_count, 3719);
  EXPECT_EQ(tempo.first_states[1], 28);
  EXPECT_EQ(tempo.first_states[2], 57);
  EXPECT_EQ(tempo.last_states.back(), 3718);
  // State 42 is 14 frames into the second block, which starts at 28 and has 29 states.
  EXPECT_DOUBLE_EQ(tempo.state_positions[28 + 14], 14.0 / 29);
}

TEST(MeterModel, StateSpaceAndObservationRanges) {
  TempoStateSpace tempo;
  for (int beats : {3, 4}) {
    MeterModel m(beats, tempo);
    EXPECT_EQ(m.state_space.state_count, beats * 3719);
    for (int b = 0; b < beats; ++b) {
      // Each beat of the bar repeats the whole tempo space, 3719 states further on, with its index
      // added to the positions.
      EXPECT_EQ(m.state_space.state_positions[b * 3719], static_cast<double>(b));
      // The pointer selects the observation: 0 for no beat, 1 for a beat, 2 for a downbeat.
      EXPECT_EQ(m.observation_pointers[b * 3719], b == 0 ? 2 : 1);
    }
    // Interval 32 (block starting at 4 * 28 + ... ): position 1/32 < 1/16, 2/32 is not below.
    const int block = tempo.first_states[4];  // interval 32
    ASSERT_EQ(tempo.intervals[4], 32);
    EXPECT_EQ(m.observation_pointers[block + 1], 2);
    EXPECT_EQ(m.observation_pointers[block + 2], 0);
    EXPECT_EQ(m.observation_pointers[3719 + block + 1], 1);
  }
}

TEST(MeterModel, TransitionRowsSumToOne) {
  TempoStateSpace tempo;
  MeterModel m(4, tempo);
  const BarTransitionModel& tm = m.transition_model;
  EXPECT_EQ(tm.state_count, m.state_space.state_count);
  EXPECT_EQ(tm.pointers.back(), tm.transition_count);
  std::vector<double> out_sum(tm.state_count, 0.0);
  for (int d = 0; d < tm.state_count; ++d) {
    // Transitions are stored by destination: those into d run from pointers[d] up to, but not
    // including, pointers[d + 1]. Probabilities sum to one by source state, so they are gathered
    // under prev_states.
    for (int k = tm.pointers[d]; k < tm.pointers[d + 1]; ++k) {
      out_sum[tm.prev_states[k]] += tm.probabilities[k];
      // Strictly ascending sources also rule out the same transition listed twice.
      if (k > tm.pointers[d]) {
        EXPECT_LT(tm.prev_states[k - 1], tm.prev_states[k]);
      }
    }
  }
  for (int s = 0; s < tm.state_count; ++s) EXPECT_NEAR(out_sum[s], 1.0, 1e-9) << s;
}

TEST(MeterModel, SteadyFourFourPeaksDecodeToBeatsAndDownbeats) {
  TempoStateSpace tempo;
  MeterModel three(3, tempo), four(4, tempo);
  const auto rows = PeakActivations(1000, 50, 4, 20);
  three.Decode(rows);
  four.Decode(rows);
  EXPECT_GT(four.log_probability, three.log_probability);
  // The 20 quiet frames before the first peak are left out of the path.
  EXPECT_EQ(four.first_frame, 20);
  const auto starts = BeatStarts(four);
  // Peaks fall at 20, 70, ... 970, which makes 20; one may be lost at the end.
  ASSERT_GE(starts.size(), 19u);
  for (size_t i = 0; i < starts.size(); ++i) {
    EXPECT_NEAR(starts[i].first, 20 + 50 * static_cast<int>(i), 2) << i;
    EXPECT_EQ(starts[i].second, static_cast<int>(i % 4)) << i;
  }
}

TEST(MeterModel, ThreeFourPeaksChooseThreeBeats) {
  TempoStateSpace tempo;
  MeterModel three(3, tempo), four(4, tempo);
  const auto rows = PeakActivations(900, 50, 3);
  three.Decode(rows);
  four.Decode(rows);
  EXPECT_GT(three.log_probability, four.log_probability);
}

TEST(MeterModel, SaturatedAndSilentActivationsStayFinite) {
  TempoStateSpace tempo;
  MeterModel m(4, tempo);
  // A softmax rounded in float can make beat + downbeat exceed 1; zeros give log(0).
  std::vector<ActivationRow> rows(300, ActivationRow{0.0f, 0.0f});
  // These rows sum to about 1.00001, so one minus the sum is negative and its plain logarithm
  // would be NaN. Row 25 instead leaves exactly zero for no beat.
  for (int t = 0; t < 300; t += 50) rows[t] = {0.6f, 0.40001f};
  rows[25] = {0.0f, 1.0f};
  m.Decode(rows);
  EXPECT_TRUE(std::isfinite(m.log_probability));
  EXPECT_EQ(m.path.size(), static_cast<size_t>(m.end_frame - m.first_frame));

  MeterModel silent(3, tempo);
  silent.Decode(std::vector<ActivationRow>(50, ActivationRow{0.0f, 0.0f}));
  // With no activation to trim to, the whole input is kept.
  EXPECT_EQ(silent.first_frame, 0);
  EXPECT_EQ(silent.end_frame, 50);
  EXPECT_EQ(silent.path.size(), 50u);

  MeterModel empty(3, tempo);
  empty.Decode({});
  EXPECT_TRUE(empty.path.empty());
}

namespace {
// The textbook decoder with a back-pointer for every frame and state, as a reference for
// the compact table (which keeps back-pointers only where transitions meet).
void ReferenceViterbi(MeterModel& m, const std::vector<ActivationRow>& rows) {
  // All rows are decoded here, so the paths can only be equal if Decode trims nothing from the
  // same input.
  const int frames = static_cast<int>(rows.size());
  const int n = m.state_space.state_count;
  const BarTransitionModel& tm = m.transition_model;
  std::vector<std::vector<int>> back(frames, std::vector<int>(n, 0));
  // Every state is equally likely before the first frame, and a transition is taken into frame 0
  // as well.
  std::vector<double> prev(n, std::log(1.0 / n)), cur(n);
  for (int t = 0; t < frames; ++t) {
    // The order matches observation_pointers. What beat and downbeat leave over is divided by 15:
    // for {0.05, 0.9} that is 0.05 / 15, about 0.0033.
    const double d[3] = {std::log((1.0 - (rows[t][0] + rows[t][1])) / 15.0),
                         static_cast<double>(std::log(rows[t][0])),
                         static_cast<double>(std::log(rows[t][1]))};
    for (int s = 0; s < n; ++s) {
      cur[s] = -INFINITY;
      for (int k = tm.pointers[s]; k < tm.pointers[s + 1]; ++k) {
        const double g = prev[tm.prev_states[k]] + tm.log_probabilities[k] + d[m.observation_pointers[s]];
        // On a tie the first source, the lowest numbered, stays. Decode must settle ties the same
        // way for the paths to match.
        if (g > cur[s]) {
          cur[s] = g;
          back[t][s] = tm.prev_states[k];
        }
      }
    }
    // The old scores left in cur do no harm, as each entry is reset before use.
    prev.swap(cur);
  }
  int s = 0;
  for (int i = 1; i < n; ++i) {
    if (prev[i] > prev[s]) s = i;
  }
  m.log_probability = prev[s];
  m.path.assign(frames, 0);
  for (int t = frames - 1; t >= 0; --t) {
    m.path[t] = s;
    // After frame 0 this yields the state before the first frame, which is not part of the path.
    s = back[t][s];
  }
}
}  // namespace

TEST(MeterModel, CompactBackPointersMatchTheFullTable) {
  TempoStateSpace tempo;
  std::srand(7);
  std::vector<ActivationRow> rows(240);
  for (auto& r : rows) {
    // The two values stay below 0.52 and 0.42, so their sum is under 1 and the reference needs no
    // guard on its logarithms.
    r[0] = 0.02f + 0.5f * std::rand() / RAND_MAX;
    r[1] = 0.02f + 0.4f * std::rand() / RAND_MAX;
  }
  for (int beats : {3, 4}) {
    MeterModel fast(beats, tempo), reference(beats, tempo);
    fast.Decode(rows);
    ReferenceViterbi(reference, rows);
    EXPECT_EQ(fast.path, reference.path) << beats;
    EXPECT_DOUBLE_EQ(fast.log_probability, reference.log_probability) << beats;
  }
}
