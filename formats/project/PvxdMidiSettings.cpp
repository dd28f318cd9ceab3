/*
 * Turns the MIDI settings into a small tagged stream of their own, which WritePvxdRecord embeds as
 * the payload of tag 52. Compile-time checks first compare the member types with ExportSettings,
 * so a mismatch stops the build and costs nothing at run time.
 */
#include "formats/project/PvxdMidiSettings.h"

#include <type_traits>

#include "model/settings/ExportSettings.h"

// The record mirrors the MIDI half of the job's export settings member by member; a change of
// type there must show up here rather than as a silent narrowing on save.
#define PX_SAME_MEMBER_TYPE(member)                                                     \
  static_assert(std::is_same<decltype(PvxdMidiSettings::member),                        \
                             decltype(ExportSettings::member)>::value,                  \
                "PvxdMidiSettings::" #member " no longer mirrors ExportSettings")
// The checks compare types alone: a member added to ExportSettings goes unnoticed until it gets a
// line here, a tag below and matching handling in ReadMidiSettings.
PX_SAME_MEMBER_TYPE(midi_octave_shift);
PX_SAME_MEMBER_TYPE(midi_semitone_shift);
PX_SAME_MEMBER_TYPE(midi_lowest_note_idx);
PX_SAME_MEMBER_TYPE(midi_highest_note_idx);
PX_SAME_MEMBER_TYPE(midi_remove_notes_outside_range);
PX_SAME_MEMBER_TYPE(midi_instrument);
PX_SAME_MEMBER_TYPE(midi_tempo);
PX_SAME_MEMBER_TYPE(midi_use_rounded_timing);
PX_SAME_MEMBER_TYPE(midi_use_constant_midi_volume);
PX_SAME_MEMBER_TYPE(midi_constant_volume);
#undef PX_SAME_MEMBER_TYPE

// Seven integers of 4 bytes and three flags of 1 byte make 31 bytes of values; the other 60 of the
// 91 are 6 bytes of framing per field.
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
