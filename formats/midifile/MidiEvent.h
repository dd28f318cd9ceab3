#pragma once
// One event of a Standard MIDI File track as this program's MIDI layer keeps it: the whole
// message as it stands in the file (status byte always present; meta and system-exclusive
// events with their length field), its absolute tick, its time in seconds once the file's
// tempo map has been applied, and the index of its partner once note-ons and note-offs have
// been paired. Plain value record.
#include <cstdint>
#include <vector>

namespace midifile {

struct MidiEvent {
  int32_t tick = 0;            // absolute ticks from the start of the track
  double seconds = 0.0;        // set by MidiFile::DoTimeAnalysis
  int32_t linked = -1;         // index of the paired event in the same track, -1 for none
  std::vector<uint8_t> bytes;  // status byte, then the data as written in the file

  bool IsMeta() const { return bytes.size() >= 2 && bytes[0] == 0xFF; }
  int MetaType() const { return IsMeta() ? bytes[1] : -1; }
  bool IsChannelMessage() const { return !bytes.empty() && bytes[0] >= 0x80 && bytes[0] < 0xF0; }
  // A three-byte 9n message with a velocity above 0.
  bool IsNoteOn() const;
  // An 8n message, or a 9n message with velocity 0.
  bool IsNoteOff() const;
  int Channel() const { return IsChannelMessage() ? (bytes[0] & 0x0F) : -1; }
  int Key() const { return bytes.size() > 1 ? bytes[1] : -1; }
  int Velocity() const { return bytes.size() > 2 ? bytes[2] : -1; }
};

}  // namespace midifile
