#pragma once
// Cuts an integer signal into overlapping frames centred on multiples of the hop, for the
// beat features. Frame k holds samples k * hop - frame_size / 2 ... and is zero where the
// signal has no samples.
#include <cstddef>
#include <vector>

// All ceil(n / hop) frames of the signal (none for an empty signal) into `frames`.
void FrameSignal(int frame_size, int hop, const std::vector<int>& signal,
                 std::vector<std::vector<int>>& frames);

// The frame count FrameSignal gives for n samples.
int FrameCount(int hop, std::size_t n);

// Frames first .. first + count - 1 only (clipped to the frame count), so long recordings
// can be framed a block at a time instead of holding every frame at once.
void FrameSignalRange(int frame_size, int hop, const std::vector<int>& signal, int first, int count,
                      std::vector<std::vector<int>>& frames);
