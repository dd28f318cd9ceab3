#include "model/notes/KeyThresholds.h"

#include <algorithm>

#include <QDebug>

#include "model/tables/PianoKeys.h"

KeyThresholds::KeyThresholds()
    : thresholds_(size_t(kKeyCount), 0.0), update_counts_(size_t(kKeyCount), 0) {}

double KeyThresholds::Get(int key) const { return thresholds_.at(size_t(key)); }

double KeyThresholds::Update(int key, bool raise) {
  double& value = thresholds_.at(size_t(key));
  int& count = update_counts_.at(size_t(key));
  const double target = raise ? upper_target_ : lower_target_;
  // The first updates move a fifth of the way; later ones average over the history.
  value += (target - value) / std::max(count, 5);
  ++count;
  qDebug() << "Threshold" << key << "updated to" << value;
  return value;
}
