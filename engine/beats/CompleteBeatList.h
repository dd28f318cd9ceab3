#pragma once
// Completes a beat list so that it starts on a downbeat and ends on a downbeat after the
// stop time, extending the spacing of the beats at each end (0.5 s apart when there are
// fewer than two). Used after beat detection and when reading older project files.
#include <vector>

#include "model/Beat.h"

void CompleteBeatList(int meter, std::vector<Beat>& beats, double start_time, double stop_time);
