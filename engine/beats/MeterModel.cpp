/*
 * Scores each frame against numbered states, a state being a position in the bar at one tempo, and
 * keeps the best-scoring path. The tempo states are copied once per beat, the transitions follow
 * from that numbering and the observation pointers from the positions. Decode then picks the frame
 * range and Viterbi fills path and log_probability for it. The states of an interval block must
 * stay consecutive, because both the transitions and the backtrack step from a state to the one
 * numbered before it.
 */
#include "engine/beats/MeterModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52

// A density of exactly zero (or an activation pair summing past one, which float rounding
// of a softmax can produce) would give -inf or NaN and could kill every path; it is read
// as the smallest positive float instead.
const double kLogFloor = std::log(static_cast<double>(std::numeric_limits<float>::denorm_min()));

// NaN needs its own test, because comparing it with the floor yields false.
double FlooredLog(double log_value) {
  return std::isnan(log_value) || log_value < kLogFloor ? kLogFloor : log_value;
}

}  // namespace

TempoStateSpace::TempoStateSpace()
    : intervals{28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42,
                43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 58,
                59, 60, 61, 63, 64, 65, 67, 68, 70, 71, 73, 74, 76, 78, 79,
                81, 83, 84, 86, 88, 90, 92, 94, 96, 98, 100, 102, 105, 107, 109} {
  interval_count = static_cast<int>(intervals.size());
  // The 28-frame block takes states 0 to 27 and the 29-frame block states 28 to 56. Positions are
  // i / e, so they start at 0 and stay below 1.
  for (int e : intervals) {
    first_states.push_back(state_count);
    for (int i = 0; i < e; ++i) {
      state_positions.push_back(static_cast<double>(i) / e);
      state_intervals.push_back(e);
    }
    state_count += e;
    last_states.push_back(state_count - 1);
  }
}

BarStateSpace::BarStateSpace(int beats_per_bar, const TempoStateSpace& tempo)
    : beats_per_bar(beats_per_bar), state_count(beats_per_bar * tempo.state_count) {
  state_positions.reserve(state_count);
  state_intervals.reserve(state_count);
  // Tempo state s becomes b * tempo.state_count + s in beat b, so blocks keep their order in each
  // beat and index i names the same interval everywhere.
  for (int b = 0; b < beats_per_bar; ++b) {
    for (int s = 0; s < tempo.state_count; ++s) {
      state_positions.push_back(b + tempo.state_positions[s]);
      state_intervals.push_back(tempo.state_intervals[s]);
    }
    std::vector<int> first, last;
    for (int i = 0; i < tempo.interval_count; ++i) {
      first.push_back(tempo.first_states[i] + b * tempo.state_count);
      last.push_back(tempo.last_states[i] + b * tempo.state_count);
    }
    first_states.push_back(first);
    last_states.push_back(last);
  }
}

void BarTransitionModel::ExponentialTransition(const std::vector<int>& from_intervals,
                                               const std::vector<int>& to_intervals,
                                               std::vector<std::vector<double>>& matrix,
                                               int lambda) {
  matrix.assign(from_intervals.size(), std::vector<double>(to_intervals.size(), 0.0));
  for (size_t i = 0; i < from_intervals.size(); ++i) {
    double sum = 0.0;
    for (size_t j = 0; j < to_intervals.size(); ++j) {
      const double ratio = static_cast<double>(to_intervals[j]) / from_intervals[i];
      double p = std::exp(-lambda * std::abs(ratio - 1.0));
      // Drops tempo changes beyond about 36 percent at lambda 100: from 28 frames, 38 keeps
      // exp(-35.7) but 39 would be exp(-39.3) and becomes 0. The constructor stores no transition
      // for a zero.
      if (p < kEpsilon) p = 0.0;
      matrix[i][j] = p;
      sum += p;
    }
    if (sum == 0.0) sum = kEpsilon;
    // Normalised per source, so the probabilities of leaving one interval sum to 1.
    for (double& p : matrix[i]) p /= sum;
  }
}

BarTransitionModel::BarTransitionModel(const BarStateSpace& space) {
  std::vector<bool> is_first(space.state_count, false);
  for (const auto& firsts : space.first_states) {
    for (int s : firsts) is_first[s] = true;
  }
  std::vector<Transition> transitions;
  for (int s = 0; s < space.state_count; ++s) {
    if (!is_first[s]) transitions.push_back({s, s - 1, 1.0});
  }
  std::vector<int> block_intervals;
  for (int s : space.first_states[0]) block_intervals.push_back(space.state_intervals[s]);
  std::vector<std::vector<double>> matrix;
  ExponentialTransition(block_intervals, block_intervals, matrix, transition_lambda);
  for (int b = 0; b < space.beats_per_bar; ++b) {
    // Beat 0 is entered from the last beat, which closes the bar into a loop. Tempo can change
    // only here, between the end of one beat and the start of the next.
    const int previous_beat = b == 0 ? space.beats_per_bar - 1 : b - 1;
    const std::vector<int>& sources = space.last_states[previous_beat];
    const std::vector<int>& destinations = space.first_states[b];
    for (size_t i = 0; i < sources.size(); ++i) {
      for (size_t j = 0; j < destinations.size(); ++j) {
        if (matrix[i][j] != 0.0) transitions.push_back({destinations[j], sources[i], matrix[i][j]});
      }
    }
  }
  const long long n = space.state_count;
  // Ordered by destination, then source: the pointer ranges need the first, and the second makes
  // the lower source win ties in Viterbi.
  std::sort(transitions.begin(), transitions.end(), [n](const Transition& a, const Transition& b) {
    return a.destination * n + a.source < b.destination * n + b.source;
  });
  // Must come before MakeSparse, which takes the number of states from the size of pointers.
  pointers.assign(space.state_count + 1, 0);
  MakeSparse(transitions);
}

void BarTransitionModel::MakeSparse(const std::vector<Transition>& sorted) {
  const int states = static_cast<int>(pointers.size()) - 1;
  prev_states.clear();
  probabilities.clear();
  log_probabilities.clear();
  std::vector<int> counts(states, 0);
  for (const Transition& t : sorted) {
    prev_states.push_back(t.source);
    probabilities.push_back(t.probability);
    log_probabilities.push_back(std::log(t.probability));
    ++counts[t.destination];
  }
  pointers[0] = 0;
  // The transitions into state d are entries pointers[d] up to but excluding pointers[d + 1];
  // counts 2, 1, 1 give pointers 0, 2, 3, 4.
  for (int d = 0; d < states; ++d) pointers[d + 1] = pointers[d] + counts[d];
  state_count = states;
  transition_count = static_cast<int>(sorted.size());
}

MeterModel::MeterModel(int beats_per_bar, const TempoStateSpace& tempo)
    : beats_per_bar(beats_per_bar),
      state_space(beats_per_bar, tempo),
      transition_model(state_space) {
  // The first sixteenth of a beat counts as the beat itself: 2 states of the 28-frame block (0 and
  // 1/28) and 7 of the 109-frame block (0 to 6/109).
  const double range = 1.0 / observation_lambda;
  observation_pointers.reserve(state_space.state_count);
  for (double x : state_space.state_positions) {
    if (x < range) {
      observation_pointers.push_back(2);
    } else if (x - std::trunc(x) < range) {
      observation_pointers.push_back(1);
    } else {
      observation_pointers.push_back(0);
    }
  }
  initial_distribution.assign(state_space.state_count, 1.0 / state_space.state_count);
}

void MeterModel::Decode(const std::vector<ActivationRow>& activations) {
  // Returns before anything is written, so the path and frame range of an earlier call stay.
  if (activations.empty()) return;
  const int frames = static_cast<int>(activations.size());
  auto reaches = [this](const ActivationRow& row) {
    return !(threshold > row[0] && threshold > row[1]);
  };
  int first = -1, last = -1;
  for (int t = 0; t < frames; ++t) {
    if (reaches(activations[t])) {
      if (first < 0) first = t;
      last = t;
    }
  }
  // With no frame at the threshold the whole input is decoded. Otherwise, if frames 12 and 40 are
  // the outermost ones, the range is 12 to 41 with the end excluded, and path[0] belongs to frame
  // 12.
  if (first < 0) {
    first_frame = 0;
    end_frame = frames;
  } else {
    first_frame = first;
    end_frame = last + 1;
  }
  Viterbi(activations);
}

void MeterModel::Viterbi(const std::vector<ActivationRow>& activations) {
  const int frames = end_frame - first_frame;
  const int states = state_space.state_count;
  path.clear();
  if (frames <= 0) return;

  // Only the first state of each interval block has more than one incoming transition;
  // every other state comes from the state before it. Storing back-pointers for the block
  // starts alone gives the same path with a table hundreds of times smaller.
  std::vector<int> block_of_state(states, -1);
  int block_count = 0;
  for (const auto& firsts : state_space.first_states) {
    for (int s : firsts) block_of_state[s] = block_count++;
  }
  std::vector<int> back(static_cast<size_t>(frames) * block_count, 0);

  const BarTransitionModel& tm = transition_model;
  // Most states have one incoming transition, from the state before them with probability 1
  // (log 0): along such a run the update is a shifted copy plus a constant density, which the
  // compiler vectorises. Runs are split where the density changes; the other states (block
  // starts) go through their stored transitions.
  struct Run {
    int first, end, pointer;
  };
  std::vector<Run> runs;
  std::vector<int> merging_states;
  for (int s = 0; s < states; ++s) {
    const int k = tm.pointers[s];
    // The count is tested first, as k names an incoming transition only if there is one. State 0
    // can never pass, since no source is -1, so the run loop's from[s - 1] stays in bounds.
    const bool follows = tm.pointers[s + 1] - k == 1 && tm.prev_states[k] == s - 1 && tm.log_probabilities[k] == 0.0;
    if (!follows) {
      merging_states.push_back(s);
    } else if (!runs.empty() && runs.back().end == s && observation_pointers[s] == runs.back().pointer) {
      ++runs.back().end;
    } else {
      // In the first beat's 28-frame block, state 0 merges, state 1 is a run with the downbeat
      // density and states 2 to 27 are a run with the no-beat density.
      runs.push_back({s, s + 1, observation_pointers[s]});
    }
  }

  // Uniform scores for the moment before the first frame, so that frame also goes through a
  // transition.
  std::vector<double> prev(states, std::log(1.0 / states));
  std::vector<double> cur(states);
  // The no-beat probability is shared over the other 15 sixteenths: beat 0.2 and downbeat 0.5
  // leave 0.3 / 15 = 0.02.
  const double no_beat_scale = 1.0 / (observation_lambda - 1);
  for (int t = 0; t < frames; ++t) {
    const ActivationRow& row = activations[first_frame + t];
    const float beat = row[0];
    const float downbeat = row[1];
    const float sum = beat + downbeat;
    const double densities[3] = {
        FlooredLog(std::log((1.0 - sum) * no_beat_scale)),
        FlooredLog(static_cast<double>(std::log(beat))),
        FlooredLog(static_cast<double>(std::log(downbeat))),
    };
    int* back_row = back.data() + static_cast<size_t>(t) * block_count;
    for (int s : merging_states) {
      const double e = densities[observation_pointers[s]];
      const int begin = tm.pointers[s];
      const int end = tm.pointers[s + 1];
      double best = -std::numeric_limits<double>::infinity();
      int best_source = 0;
      for (int k = begin; k < end; ++k) {
        const double g = prev[tm.prev_states[k]] + tm.log_probabilities[k] + e;
        // The strict comparison keeps the first of equal sources, which is the lowest numbered.
        if (g > best) {
          best = g;
          best_source = tm.prev_states[k];
        }
      }
      cur[s] = best;
      if (block_of_state[s] >= 0) back_row[block_of_state[s]] = best_source;
    }
    const double* from = prev.data();
    double* to = cur.data();
    for (const Run& run : runs) {
      const double e = densities[run.pointer];
      // Reads the previous frame's scores and writes to a separate array; in place, one score
      // would be carried along the whole run. The 0.0 is the log probability of the step.
      for (int s = run.first; s < run.end; ++s) to[s] = (from[s - 1] + 0.0) + e;
    }
    // Merging states and runs together cover every state, so no stale score survives the swap.
    prev.swap(cur);
  }

  int state = 0;
  for (int s = 1; s < states; ++s) {
    if (prev[s] > prev[state]) state = s;
  }
  log_probability = prev[state];
  path.assign(frames, 0);
  for (int t = frames - 1; t >= 0; --t) {
    path[t] = state;
    const int block = block_of_state[state];
    // Gives the state at frame t - 1: looked up for a block start, one lower otherwise. From state
    // 30 the walk goes to 29 and 28, then reads the table.
    state = block >= 0 ? back[static_cast<size_t>(t) * block_count + block] : state - 1;
  }
}
