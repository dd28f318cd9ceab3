#pragma once
// The bar-pointer hidden Markov model that turns beat and downbeat activations (100 frames
// per second) into a best path of bar positions. One MeterModel per meter; a model is
// written only by its own Decode, and the shared TempoStateSpace is read-only, so two
// meters decode safely on two threads.
#include <array>
#include <vector>

// One activation row: the beat and then the downbeat probability of one frame.
using ActivationRow = std::array<float, 2>;

// The discrete beat intervals in frames (tempi 215 down to 55 beats per minute) and the
// block of states that counts through each interval.
struct TempoStateSpace {
  TempoStateSpace();

  std::vector<int> intervals;
  int state_count = 0;
  int interval_count = 0;
  std::vector<int> first_states;
  std::vector<int> last_states;
  std::vector<double> state_positions;  // fraction of the beat that has passed
  std::vector<int> state_intervals;
};

// The tempo state space repeated once per beat of the bar.
struct BarStateSpace {
  BarStateSpace(int beats_per_bar, const TempoStateSpace& tempo);

  int beats_per_bar = 0;
  int state_count = 0;
  std::vector<double> state_positions;  // beat index in the bar plus the fraction passed
  std::vector<int> state_intervals;
  std::vector<std::vector<int>> first_states;  // per beat, per interval block
  std::vector<std::vector<int>> last_states;
};

// Sparse transition matrix stored by destination state.
struct BarTransitionModel {
  struct Transition {
    int destination;
    int source;
    double probability;
  };

  explicit BarTransitionModel(const BarStateSpace& space);

  // Tempo-change probabilities between the source and destination interval blocks.
  static void ExponentialTransition(const std::vector<int>& from_intervals,
                                    const std::vector<int>& to_intervals,
                                    std::vector<std::vector<double>>& matrix, int lambda);
  void MakeSparse(const std::vector<Transition>& sorted);

  std::vector<int> prev_states;
  std::vector<int> pointers;
  std::vector<double> probabilities;
  std::vector<double> log_probabilities;
  int state_count = 0;
  int transition_count = 0;
  int transition_lambda = 100;
};

struct MeterModel {
  MeterModel(int beats_per_bar, const TempoStateSpace& tempo);

  // Decodes the frames between the first and the last that reach the threshold.
  void Decode(const std::vector<ActivationRow>& activations);
  void Viterbi(const std::vector<ActivationRow>& activations);

  int beats_per_bar;
  BarStateSpace state_space;
  BarTransitionModel transition_model;
  std::vector<int> observation_pointers;  // 2 downbeat range, 1 other beat ranges, 0 between
  int observation_lambda = 16;
  std::vector<double> initial_distribution;
  double threshold = 0.05;
  int first_frame = 0;
  int end_frame = 0;
  double log_probability = 0.0;
  std::vector<int> path;
};
