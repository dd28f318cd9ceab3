#pragma once
// How a beat list must count for its measures to be read back: what a project file stores
// and what an edit of the beats may leave.
#include <cstdint>
#include <vector>

#include "model/beats/Beat.h"

// True when the list opens and closes with a downbeat (or is empty) and every other beat is
// the one before plus one, never past `max_per_measure`.
bool BeatsCountInMeasures(const std::vector<Beat>& beats, int32_t max_per_measure);
