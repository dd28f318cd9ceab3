#pragma once
// Loudness of a note read from a spectrogram: the strongest magnitude at its fundamental and
// second harmonic during the 15 frames from its onset, mapped linearly onto a MIDI-style
// scale that starts at 32. The result has no upper bound: callers scale or cap it.
#include <vector>

// bin_frequencies ascending (Hz); data indexed [bin][frame]; frame_times[0] is the first
// frame's time. Returns 1 when the spectrogram has no bins or no frames.
int EstimateNoteVolume(double start_time, double frequency,
                       const std::vector<double>& bin_frequencies,
                       const std::vector<double>& frame_times, double time_step,
                       int frame_count, const std::vector<std::vector<float>>& data);
