#pragma once
// Whether the audio around a moment is loud enough to hold a note anyone could hear. The
// note network normalises each chunk, so on a near-silent stretch (a recording's fading tail,
// dither noise) it finds "notes" at any level; the detector asks this first.
#include <vector>

#include "model/notes/Note.h"

class AudibleLevel {
 public:
  // mono: the job's mono signal in 16-bit sample units at sample_rate, its first sample at
  // start_time (seconds). An empty signal makes every moment audible.
  AudibleLevel(const std::vector<float>& mono, double sample_rate, double start_time);

  // True when some 10 ms block from 50 ms before `time` to 100 ms after it reaches the floor.
  bool Audible(double time) const;
  // The floor in dB relative to full scale: the song's typical loud level (the 95th
  // percentile of its blocks) less kRelativeRangeDb, and never below kAbsoluteFloorDb.
  double FloorDb() const { return floor_db_; }

 private:
  std::vector<float> block_db_;
  double start_time_ = 0.0;
  double floor_db_ = -1e9;
};

// Removes the detections whose onset AudibleLevel finds inaudible; keeps the order.
void DropInaudibleDetections(const AudibleLevel& level, std::vector<Note>& detections);
