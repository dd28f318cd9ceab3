#pragma once
// This program's own Standard MIDI File layer: the tracks of one file with their events in
// absolute ticks, the few event builders the MIDI export uses, sorting, writing, reading with
// bounds checks, the conversion of ticks to seconds by the file's tempo map and the pairing of
// note-ons with note-offs. One object belongs to one thread at a time. Reading never throws
// for bad bytes: it keeps what it read before the fault, returns false and keeps the reason.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "formats/midifile/MidiEvent.h"

namespace midifile {

class MidiFile {
 public:
  static constexpr int kDefaultTicksPerQuarter = 120;

  // One empty track (track 0), 120 ticks per quarter note.
  MidiFile();

  // Back to the state of a new object.
  void Clear();

  int TicksPerQuarterNote() const { return ticks_per_quarter_; }
  // Values outside 1..32767 are clamped into that range (the header field has 15 bits).
  void SetTicksPerQuarterNote(int ticks);
  // Time-code division: frames per second times ticks per frame, 0 for metrical time.
  int SmpteTicksPerSecond() const { return smpte_ticks_per_second_; }
  void SetSmpteTicksPerSecond(int ticks) { smpte_ticks_per_second_ = ticks; }

  int TrackCount() const { return static_cast<int>(tracks_.size()); }
  // Throws std::out_of_range for a track that does not exist, as do all builders below.
  const std::vector<MidiEvent>& Track(int track) const { return tracks_.at(track); }
  int EventCount(int track) const { return static_cast<int>(Track(track).size()); }
  const MidiEvent& Event(int track, int index) const { return Track(track).at(index); }

  // Appends an empty track and returns its index.
  int AddTrack();
  // Appends one event; a negative tick is stored as 0.
  void AddEvent(int track, int tick, std::vector<uint8_t> bytes);
  // FF 58 04 nn dd cc bb, dd being the base-2 logarithm of the denominator rounded down.
  void AddTimeSignature(int track, int tick, int numerator, int denominator,
                        int clocks_per_click = 24, int thirty_seconds_per_quarter = 8);
  // FF 51 03 and the microseconds per quarter note, 60e6 / tempo rounded, kept within the
  // three bytes (1 .. 16777215) so that a very slow or invalid tempo cannot wrap around.
  void AddTempo(int track, int tick, double quarters_per_minute);
  void AddProgramChange(int track, int tick, int channel, int program);
  // FF 04, the text length, the text (longer texts are cut to 127 bytes).
  void AddInstrumentName(int track, int tick, const std::string& text);
  // Channel, key and velocity are written as their low 4 and 7 bits.
  void AddNoteOn(int track, int tick, int channel, int key, int velocity);
  void AddNoteOff(int track, int tick, int channel, int key, int velocity);

  // Every track in ascending tick order; at one tick meta events first, then other channel
  // messages, then note-offs, then note-ons, each kind in the order it was added.
  void SortTracks();

  // The whole file: header (format 1 for several tracks, else 0), then every track with delta
  // times, status bytes on every event and one end-of-track event.
  std::string ToBytes() const;
  // False when the stream reports a failure.
  bool Write(std::ostream& out) const;

  // Replaces the content with the file at the UTF-8 path. A file that cannot be opened leaves
  // one empty track. On a fault the events read before it are kept, the reason goes to the
  // standard error stream and to ErrorText, and the result is false.
  bool Read(const std::string& path);
  bool ReadBytes(const std::vector<uint8_t>& bytes);
  const std::string& ErrorText() const { return error_; }

  // Sets every event's seconds from its tick, the division and the set-tempo events of all
  // tracks (120 quarter notes per minute before the first).
  void DoTimeAnalysis();
  // Within each track links every note-off with the latest unlinked note-on of its key and
  // channel; returns the number of pairs.
  int LinkNotePairs();
  // Seconds between a linked event and its partner, 0 for an unlinked one.
  double DurationSeconds(int track, int index) const;

 private:
  friend class MidiFileReader;

  std::vector<std::vector<MidiEvent>> tracks_;
  int ticks_per_quarter_ = kDefaultTicksPerQuarter;
  int smpte_ticks_per_second_ = 0;
  std::string error_;
};

}  // namespace midifile
