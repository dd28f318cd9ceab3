#pragma once
// Names of the 128 General MIDI programs in this program's spelling; entry p is program p.
#include <string>
#include <vector>

// Built on each call, so callers may keep or change their copy freely.
std::vector<std::string> GeneralMidiInstrumentNames();
