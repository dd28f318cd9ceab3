#pragma once
// The filter bank behind every spectrogram: each bin is a band-pass resonator (gain 1 at its
// frequency) run `passes` times in cascade over the whole signal, its Q set frame by frame,
// and the magnitude at a frame is read from the nearest crests and troughs around the frame's
// sample. Several neighbouring bins are computed together in vector lanes; every value is the
// same, bit for bit, as when each bin is filtered on its own. Thread-safe for distinct bins.
#include <cstddef>

#include "model/job/Spectrogram.h"

// A mono signal by reference: samples at sample_rate Hz, 16-bit scale. Not owned.
struct MonoSignal {
  const float* samples = nullptr;
  size_t count = 0;
  double sample_rate = 44100.0;
};

// Bins computed together by one call.
constexpr int kResonatorLanes = 8;

// Fills target.data rows first_bin .. first_bin + bin_count - 1 (at most kResonatorLanes rows,
// and none past the last bin) from signal, with target's axes, time_step and passes. Q comes from q_map (interpolated
// bilinearly over its bins and frames) or, when it is null, from target.q. A target of fewer
// than two frames, a signal of fewer than three samples or without a sample rate gets zero
// rows. Returns false
// (rows zero) when the working buffer cannot be allocated. Memory: a few tens of kB per call,
// whatever the signal length.
bool ComputeResonatorBins(const MonoSignal& signal, Spectrogram& target, const Spectrogram* q_map,
                          int first_bin, int bin_count);
