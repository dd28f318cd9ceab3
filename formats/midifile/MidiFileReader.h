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

  // The time of the file's last event in seconds, by the tempo map of all its tracks as
  // MidiFile::DoTimeAnalysis reckons it, or -1 when Parse would find a fault. Keeps only the
  // set-tempo events, so that a length can be told before the file is read for its notes.
  static double LastEventSeconds(const std::vector<uint8_t>& bytes);
};

}  // namespace midifile
