#pragma once
// Piano keys are indexed 0 (A0) to 87 (C8) everywhere in the program; the MIDI key number is
// the index + 21 and pitch classes count from A (key % 12, 0 = A). The tables below are
// built once at start-up and only read afterwards, so any thread may read them.
#include <array>
#include <string>
#include <vector>

constexpr int kKeyCount = 88;
constexpr int kMidiKeyOffset = 21;

// Stored frequencies in Hz of the 88 keys; callers rely on the exact stored values
// (440.0 at key 48, 4186.0 at key 87), so they are never recomputed.
extern const std::vector<double> key_frequencies;

// The letter of each key as spelled with sharps, the sharp dropped ("A", "A", "B", "C", ...).
extern const std::array<std::string, kKeyCount> key_letter_names;
