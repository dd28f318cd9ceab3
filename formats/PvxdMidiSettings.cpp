/*
 * Writes the MIDI settings into one buffer as fields tagged 1 to 10, in ascending order and
 * whatever their values. Tag and width (four bytes or one) belong to the stored format, so
 * changing either changes what project files hold.
 */
#include "formats/PvxdMidiSettings.h"

TaggedBytes WritePvxdMidiSettings(const PvxdMidiSettings& settings) {
  const bool big_endian_host = HostIsBigEndian();
  TaggedBytes out;
  WriteU32Field(big_endian_host, 1, settings.midi_octave_shift, out);
  WriteU32Field(big_endian_host, 2, settings.midi_semitone_shift, out);
  WriteU32Field(big_endian_host, 3, settings.midi_lowest_note_idx, out);
  WriteU32Field(big_endian_host, 4, settings.midi_highest_note_idx, out);
  WriteByteField(big_endian_host, 5, settings.midi_remove_notes_outside_range, out);
  WriteU32Field(big_endian_host, 6, settings.midi_instrument, out);
  WriteU32Field(big_endian_host, 7, settings.midi_tempo, out);
  WriteByteField(big_endian_host, 8, settings.midi_use_rounded_timing, out);
  WriteByteField(big_endian_host, 9, settings.midi_use_constant_midi_volume, out);
  WriteU32Field(big_endian_host, 10, settings.midi_constant_volume, out);
  return out;
}
