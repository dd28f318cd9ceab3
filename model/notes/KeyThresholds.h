#pragma once
// Per-key bias added to a detection's probability before it is compared with 0.5, learned from
// the user's hand edits when the job's dynamic note threshold is on. Plain value copied into
// every undo snapshot; no locking (used under the note store's mutex on the main thread).
#include <vector>

class KeyThresholds {
 public:
  KeyThresholds();

  // The bias of a key index 0..87; throws std::out_of_range for any other key.
  double Get(int key) const;
  // Moves the key's bias toward +0.4 (raise) or -0.4 and returns the new value.
  double Update(int key, bool raise);

  bool operator==(const KeyThresholds& other) const {
    return thresholds_ == other.thresholds_ && update_counts_ == other.update_counts_;
  }
  bool operator!=(const KeyThresholds& other) const { return !(*this == other); }

 private:
  std::vector<double> thresholds_;
  std::vector<int> update_counts_;
  double lower_target_ = -0.4;
  double upper_target_ = 0.4;
};
