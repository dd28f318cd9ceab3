/*
 * Measures what a decode kept in whole frames and records what the file holds beyond it.
 */
#include "engine/audiodata/HeldAudio.h"

namespace decodekit {

double KeptSeconds(const DecodedAudio& out) {
  if (out.channel_count < 1 || out.sample_rate < 1) return 0;
  return double(out.samples.size() / std::size_t(out.channel_count)) / out.sample_rate;
}

void AccountForHeldAudio(double held_seconds, DecodedAudio& out) {
  // Negative when more was kept than held, which counts as no loss.
  const double lost = held_seconds - KeptSeconds(out);
  out.passed_over_seconds = lost > kUntoldLossSeconds ? lost : 0;
}

}  // namespace decodekit
