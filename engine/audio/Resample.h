#pragma once
// Band-limited sample-rate conversion of 16-bit audio: every output frame is a windowed-sinc
// (Kaiser) interpolation of the source frames around its time, low-passed below the lower of
// the two Nyquist frequencies so that nothing folds back into the audible band. Linear
// interpolation, which this replaces, let a 48 kHz recording's top octave alias into the
// beat features and damped its treble by up to 3 dB.
#include <cstdint>
#include <vector>

// Resamples interleaved int16 audio in place from source_rate to target_rate (frames per
// second): floor(frames × target / source) frames, output frame n at source time
// n × source / target, frames outside the audio counted as silence, values rounded to the
// nearest integer and clamped into int16. Throws std::invalid_argument for a rate or channel
// count below 1, and std::length_error when the result would exceed the decoding limit (a tiny
// source rate asks for enormous output).
void ResamplePcm16(int target_rate, int source_rate, int channels,
                   std::vector<std::int16_t>& samples);
