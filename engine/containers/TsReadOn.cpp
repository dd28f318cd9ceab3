#include "engine/containers/TsReadOn.h"

namespace decodekit {

namespace {

constexpr double kWrapSeconds = double(std::int64_t(1) << 33) / 90000.0;
// Shorter gaps between frames kept are the rounding of their times, no music lost.
constexpr double kLeastSilence = 0.001;

double Step(double from, double to) {
  double step = to - from;
  if (step < -kWrapSeconds / 2) step += kWrapSeconds;
  if (step > kWrapSeconds / 2) step -= kWrapSeconds;
  return step;
}

}  // namespace

void ReadOnPastDamage(const std::vector<TsPesSpan>& pes, std::uint64_t file_size,
                      ContainerLength& length, const TsWholeFramesOf& whole_frames) {
  Stretches left_out;
  std::vector<ResumedStream> in_place;
  std::vector<std::pair<double, double>> silence;
  bool followed = false;  // a run of damage has a whole PES after it
  double time = 0;        // on the timeline, where the PES at i begins
  for (std::size_t i = 0; i < pes.size();) {
    if (pes[i].whole) {
      time += pes[i].held;
      ++i;
      continue;
    }
    std::size_t next = i;
    double held = 0;
    while (next < pes.size() && !pes[next].whole) held += pes[next++].held;
    followed |= next < pes.size();
    const std::uint64_t end = next < pes.size() ? pes[next].at : file_size;
    left_out.emplace_back(pes[i].at, end);
    in_place.emplace_back();
    // The frames kept stand at their times in the run, each after the last; silence for the rest.
    double gone_from = time;
    const double run_end = time + held;
    if (whole_frames) {
      TsRunInPlace run = whole_frames(pes[i].at, end);
      for (TsKeptFrames& kept : run.frames) {
        const double at = time + Step(pes[i].seconds, kept.seconds);
        if (at < gone_from - kLeastSilence || at + kept.lasts > run_end + kLeastSilence) continue;
        if (at - gone_from >= kLeastSilence) silence.emplace_back(gone_from, at - gone_from);
        gone_from = at + kept.lasts;
        in_place.back().insert(in_place.back().end(), kept.packets.begin(), kept.packets.end());
      }
      in_place.back().insert(in_place.back().end(), run.clock.begin(), run.clock.end());
    }
    if (run_end - gone_from >= kLeastSilence) silence.emplace_back(gone_from, run_end - gone_from);
    time = run_end;
    i = next;
  }
  if (!followed) return;
  length.resumed = WithStretchesInPlace(file_size, left_out, in_place);
  if (length.resumed.empty()) return;
  // Damage is told however little of it the frames kept leave silent.
  length.shifted = true;
  length.damaged_seconds = 0;
  for (const auto& stretch : silence) length.damaged_seconds += stretch.second;
  length.dropped_seconds = std::move(silence);
}

}  // namespace decodekit
