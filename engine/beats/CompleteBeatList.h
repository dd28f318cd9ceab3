#pragma once
// Completes a beat list so that it starts on a downbeat and ends on a downbeat after the
// stop time, extending the spacing of the beats at each end (0.5 s apart when there are
// fewer than two). Used after beat detection and when reading older project files.
#include <memory>
#include <vector>

#include "model/beats/Beat.h"

class TranscriptionJob;

void CompleteBeatList(int meter, std::vector<Beat>& beats, double start_time, double stop_time);
// The same on the job's beat list, between its start and stop time.
void CompleteBeatList(int meter, const std::shared_ptr<TranscriptionJob>& job);
