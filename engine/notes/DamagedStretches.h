#pragma once
// Stretches of a song its decode silenced as damage (a lossy frame's burst) hold unknown
// music, not a rest: a note held across one goes on, and the sound coming back after it is
// no new strike.
#include <utility>
#include <vector>

#include "model/notes/Note.h"

// The network's onset column sits up to this much before the sound it hears come back, and a
// soft return takes a while to rise after it.
constexpr double kBeforeDamageSeconds = 0.15;
constexpr double kAfterDamageSeconds = 0.15;
// A key struck at most this long before a stretch, at note probability, is still sounding.
constexpr double kHeldSeconds = 4.0;

// Drops each detection whose onset lies within a stretch (seconds, [from, to)) or within
// kBeforeDamageSeconds before and kAfterDamageSeconds after it, where its key was struck before
// that as a note (probability kNoteProbability or more) within kHeldSeconds.
void DropOnsetsAcrossDamage(const std::vector<std::pair<double, double>>& stretches,
                            std::vector<Note>& detections);
