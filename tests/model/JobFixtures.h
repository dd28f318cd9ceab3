#pragma once
// Small documents for the model tests and the invariant checks run after every operation.
#include <memory>
#include <vector>

#include "model/beats/Beat.h"
#include "model/notes/Note.h"
#include "model/job/TranscriptionJob.h"

namespace fixtures {

std::shared_ptr<TranscriptionJob> MakeJob();

// Three measures of 4/4 at 120 (beats 0.5 s apart from 0.0 s), then one of 6/8 with beats
// 0.3 s apart from 6.0 s, closed by a downbeat at 7.8 s. With 4 steps per quarter the grid
// is 0, 4, ... 44 for the 4/4 beats, 48, 50, ... 58 for the 6/8 beats and 60 at the end.
std::vector<Beat> FourFourThenSixEight();

// A job holding those beats with its measure model built.
std::shared_ptr<TranscriptionJob> MakeSongJob();

Note MakeNote(int key, double start_time, double stop_time = 0.0, float probability = 0.9f);

// Each key index matches its list, positions match the grid, measures match the beats.
void ExpectConsistent(TranscriptionJob& job);

}  // namespace fixtures
