#pragma once
// Parses the bytes of a Standard MIDI File into a MidiFile, checking every length against the
// bytes that remain. Limits keep a hostile file from costing more than a few times its own
// size in memory. Stateless; any thread.
#include <cstdint>
#include <string>
#include <vector>

namespace midifile {

class MidiFile;

class MidiFileReader {
 public:
  // Files above this size are refused before anything is parsed.
  static constexpr size_t kMaxFileBytes = 16u * 1024 * 1024;
  // Events beyond this count end the reading with an error.
  static constexpr size_t kMaxEvents = 2'000'000;

  // Fills file (cleared first) from bytes. On a fault keeps the events read so far and returns
  // the reason; returns the empty text when the whole file was read.
  static std::string Parse(const std::vector<uint8_t>& bytes, MidiFile& file);
};

}  // namespace midifile
