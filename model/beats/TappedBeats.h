#pragma once
// Joins a run of tapped measures onto the song's beats that follow it.
#include <vector>

#include "model/beats/Beat.h"

// `tapped`: the song's beats up to where tapping began, then the tapped measures, ending on
// the last tapped downbeat. `song`: the song's beats as they were when tapping began.
// The result keeps `tapped`, then rebuilds one measure of evenly spaced beats from the last
// tap to the next downbeat of `song` and keeps every beat of `song` from that downbeat on.
// A downbeat closer to the last tap than half the last tapped measure counts as the one the
// tap replaced. The values in force after the join (time signature, tempo, key) are those
// the song had there, so the rest of the song reads as before. Without a downbeat to join,
// `tapped` is the result.
std::vector<Beat> JoinTappedBeats(const std::vector<Beat>& tapped, const std::vector<Beat>& song,
                                  double min_beat_spacing);
