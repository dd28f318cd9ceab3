/*
 * Each frame depends only on its own index, so cutting a recording block by block yields the same
 * rows as one full pass, which is the range call over the whole frame count.
 */
#include "engine/beats/FrameSignal.h"

#include <algorithm>
#include <cmath>

int FrameCount(int hop, std::size_t n) {
  if (n == 0 || hop <= 0) return 0;
  return static_cast<int>(std::ceil(static_cast<double>(n) / hop));
}

void FrameSignalRange(int frame_size, int hop, const std::vector<int>& signal, int first, int count,
                      std::vector<std::vector<int>>& frames) {
  const int total = FrameCount(hop, signal.size());
  const int begin = std::max(0, first);
  // Both ends are clipped: on a long signal, first -2 with count 5 gives frames 0 to 2. Rows are
  // numbered from begin, not from first.
  const int end = std::min(total, first + std::max(0, count));
  frames.assign(std::max(0, end - begin), std::vector<int>(frame_size, 0));
  const long long n = static_cast<long long>(signal.size());
  for (int k = begin; k < end; ++k) {
    std::vector<int>& frame = frames[k - begin];
    const long long origin = static_cast<long long>(k) * hop - frame_size / 2;
    const long long from = std::max(0LL, -origin);
    const long long to = std::min<long long>(frame_size, n - origin);
    for (long long j = from; j < to; ++j) frame[j] = signal[origin + j];
  }
}

void FrameSignal(int frame_size, int hop, const std::vector<int>& signal,
                 std::vector<std::vector<int>>& frames) {
  FrameSignalRange(frame_size, hop, signal, 0, FrameCount(hop, signal.size()), frames);
}
