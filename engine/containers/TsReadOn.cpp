#include "engine/containers/TsReadOn.h"

namespace decodekit {

void ReadOnPastDamage(const std::vector<TsPesSpan>& pes, std::uint64_t file_size,
                      ContainerLength& length) {
  Stretches left_out;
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
    left_out.emplace_back(pes[i].at, next < pes.size() ? pes[next].at : file_size);
    if (held > 0) silence.emplace_back(time, held);
    time += held;
    i = next;
  }
  if (!followed) return;
  length.resumed = WithStretchesLeftOut(file_size, left_out);
  if (length.resumed.empty()) return;
  length.dropped_seconds = std::move(silence);
}

}  // namespace decodekit
