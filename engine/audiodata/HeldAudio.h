#pragma once
// The one rule every reader follows for audio it passes over. Each measures, its own way, all
// the audio its file holds (every frame of every format, every page of every stream and link,
// every chunk); what the decode kept is in its record. Where more than a tenth of a second of
// what the file holds was left out, the loss is told as a cut is: what was kept is transcribed,
// what was left out is said, and a headless run ends with a problem. A repeat or a reorder
// that loses nothing holds nothing more than was kept, so it is no loss.
#include "engine/audiodata/DecodedAudio.h"

namespace decodekit {

// Left out without a word: codecs trim their own padding at either end.
constexpr double kUntoldLossSeconds = 0.1;

// The seconds out's decode kept.
double KeptSeconds(const DecodedAudio& out);

// Sets out.passed_over_seconds from held_seconds, all the audio the file holds by its reader's
// measure: what it holds beyond what was kept, when that passes kUntoldLossSeconds; else 0.
void AccountForHeldAudio(double held_seconds, DecodedAudio& out);

}  // namespace decodekit
