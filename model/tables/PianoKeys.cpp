/*
 * Provides the per-key lookup tables, both indexed by piano key: the frequencies are written out,
 * the letters are generated at start-up from a twelve-step pattern.
 */
#include "model/tables/PianoKeys.h"

// Position is the key index, so an inserted or dropped value would shift the pitch of the keys
// after it.
const std::vector<double> key_frequencies = {
    27.5,   29.135, 30.868, 32.703, 34.648, 36.708, 38.89,  41.203, 43.654, 46.249, 48.999,
    51.913, 55.0,   58.271, 61.735, 65.406, 69.296, 73.416, 77.782, 82.407, 87.307, 92.499,
    97.999, 103.82, 110.0,  116.54, 123.47, 130.81, 138.59, 146.83, 155.56, 164.81, 174.61,
    185.0,  196.0,  207.65, 220.0,  233.08, 246.94, 261.63, 277.18, 293.66, 311.13, 329.63,
    349.23, 369.99, 392.0,  415.3,  440.0,  466.16, 493.88, 523.25, 554.37, 587.33, 622.25,
    659.26, 698.46, 739.99, 783.99, 830.61, 880.0,  932.33, 987.77, 1046.5, 1108.7, 1174.7,
    1244.5, 1318.5, 1396.9, 1480.0, 1568.0, 1661.2, 1760.0, 1864.6, 1975.5, 2093.0, 2217.5,
    2349.3, 2489.0, 2637.0, 2793.8, 2959.9, 3136.0, 3322.4, 3520.0, 3729.3, 3951.1, 4186.0};

namespace {
std::array<std::string, kKeyCount> MakeKeyLetterNames() {
  static const char* const kOctaveLetters[12] = {"A", "A", "B", "C", "C", "D",
                                                 "D", "E", "F", "F", "G", "G"};
  std::array<std::string, kKeyCount> names;
  // The pattern starts at A like the keyboard: key 4 (C sharp) gives "C", and key 87 gives 87 % 12
  // = 3, also "C".
  for (int key = 0; key < kKeyCount; ++key) names[key] = kOctaveLetters[key % 12];
  return names;
}
}  // namespace

const std::array<std::string, kKeyCount> key_letter_names = MakeKeyLetterNames();
