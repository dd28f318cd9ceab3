/*
 * Classifies three-byte channel messages by status and velocity, so that a note-on with velocity 0
 * ends a note.
 */
#include "formats/midifile/MidiEvent.h"

namespace midifile {

bool MidiEvent::IsNoteOn() const {
  return bytes.size() == 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] != 0;
}

bool MidiEvent::IsNoteOff() const {
  if (bytes.size() != 3) return false;
  const int kind = bytes[0] & 0xF0;
  return kind == 0x80 || (kind == 0x90 && bytes[2] == 0);
}

}  // namespace midifile
