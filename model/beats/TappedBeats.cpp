#include "model/beats/TappedBeats.h"

#include <cstddef>

std::vector<Beat> JoinTappedBeats(const std::vector<Beat>& tapped, const std::vector<Beat>& song,
                                  double min_beat_spacing) {
  if (tapped.size() < 2 || song.empty()) return tapped;
  const double last_tap = tapped.back().time;
  double measure = 0.0;
  for (size_t i = tapped.size() - 1; i-- > 0;) {
    if (tapped[i].number == 1) {
      measure = last_tap - tapped[i].time;
      break;
    }
  }

  // The values in force before each beat of the song, carried along the search.
  int32_t top = Beat::kUnchanged, bottom = Beat::kUnchanged, tempo = Beat::kUnchanged;
  int32_t key = Beat::kKeyUnchanged;
  size_t join = song.size();
  for (size_t i = 0; i < song.size(); ++i) {
    const Beat& beat = song[i];
    if (beat.number == 1 && beat.time >= last_tap + 0.5 * measure) {
      const int beats = top > 0 ? top : 1;
      if ((beat.time - last_tap) / beats >= min_beat_spacing) {
        join = i;
        break;
      }
    }
    if (beat.time_signature_top != Beat::kUnchanged) top = beat.time_signature_top;
    if (beat.time_signature_bottom != Beat::kUnchanged) bottom = beat.time_signature_bottom;
    if (beat.tempo != Beat::kUnchanged) tempo = beat.tempo;
    if (beat.key_signature != Beat::kKeyUnchanged) key = beat.key_signature;
  }
  if (join == song.size()) return tapped;

  std::vector<Beat> out = tapped;
  // The joining measure carries what the song had in force there; values equal to those
  // already in force are dropped when the measures are rebuilt.
  Beat& downbeat = out.back();
  downbeat.time_signature_top = top;
  downbeat.time_signature_bottom = bottom;
  downbeat.tempo = tempo;
  downbeat.key_signature = key;
  const int beats = top > 0 ? top : 1;
  const double step = (song[join].time - last_tap) / beats;
  for (int number = 2; number <= beats; ++number) {
    out.emplace_back(number, last_tap + (number - 1) * step);
  }
  out.insert(out.end(), song.begin() + static_cast<std::ptrdiff_t>(join), song.end());
  return out;
}
