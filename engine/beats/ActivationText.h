#pragma once
// Reads the ensemble's activations back from text, one frame per line as beat_dump writes
// them ("time no_beat beat downbeat"), so the bar decoder can be run and checked without the
// networks.
#include <array>
#include <string>
#include <vector>

#include "engine/beats/MeterModel.h"

// Rows of [no beat, beat, downbeat], one per 10 ms frame in file order. The first value of a
// line (a time or a frame number) is not used. Blank lines, lines beginning with '#' and
// other lines of text (headings, the decoder's announcement when a dump was redirected) are
// skipped. A line that begins with a number must hold four numbers, the last three finite
// and within 0..1; otherwise false, with the line number and the reason in `error`. A text
// without rows is an error too.
bool ReadActivationText(const std::string& text, std::vector<std::array<float, 3>>* rows, std::string* error);

// The beat and downbeat columns the decoder reads.
std::vector<ActivationRow> DecoderRows(const std::vector<std::array<float, 3>>& rows);
