#pragma once
// Steady piano pieces with known beats, made by the committed MIDI script and rendered with
// fluidsynth, cached in the build folder. Tests skip when the tools are not installed.
#include <string>
#include <utility>
#include <vector>

namespace renderedpiece {

struct Piece {
  std::vector<float> mono;                  // 44100 Hz, 16-bit sample units
  std::vector<std::pair<double, int>> beats;  // true beat time in seconds and number in the bar
  std::vector<std::pair<double, int>> notes;  // true onset in seconds and MIDI key
};

// Renders `bars` bars of `meter` beats at `bpm` with the first downbeat at 0.5 s; false with
// the reason in `why` when python3, mido, fluidsynth or the General MIDI sound font is missing.
bool Render(int meter, double bpm, int bars, Piece& piece, std::string& why);

// Renders a MIDI file into a 44100 Hz WAV file with fluidsynth and the General MIDI sound
// font; false with the reason in `why` when either is missing or the render fails.
bool RenderMidi(const std::string& midi_path, const std::string& wav_path, std::string& why);

// The mono mix of an audio file in 16-bit sample units, as the program's decoding gives it.
bool LoadMono(const std::string& path, std::vector<float>& mono, std::string& why);

// Runs /usr/bin/python3 with the arguments; false when it fails. Its standard output goes to `out`.
bool RunPython(const std::vector<std::string>& arguments, std::string* out, std::string& why);

}  // namespace renderedpiece
