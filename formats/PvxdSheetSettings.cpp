/*
 * Writes the sheet settings as fields tagged 1 to 14 in ascending order, with each clef map entry
 * as a small tagged block of its own inside field 8. The instrument and the string keys are left
 * out when empty; the other fields are always written.
 */
#include "formats/PvxdSheetSettings.h"

namespace {

// Tags 1 and 2 count within one entry and are independent of the same numbers in the outer block.
TaggedBytes WriteClefMapEntry(const PvxdClefMapEntry& entry) {
  const bool big_endian_host = HostIsBigEndian();
  TaggedBytes out;
  WriteU32Field(big_endian_host, 1, entry.group, out);
  WriteU32Field(big_endian_host, 2, entry.staff, out);
  return out;
}

}  // namespace

TaggedBytes WritePvxdSheetSettings(const PvxdSheetSettings& settings) {
  const bool big_endian_host = HostIsBigEndian();
  TaggedBytes out;
  WriteU32Field(big_endian_host, 1, settings.octave_shift, out);
  WriteU32Field(big_endian_host, 2, settings.semitone_shift, out);
  WriteU32Field(big_endian_host, 3, settings.lowest_note_idx, out);
  WriteU32Field(big_endian_host, 4, settings.highest_note_idx, out);
  WriteByteField(big_endian_host, 5, settings.remove_notes_outside_range, out);
  // An empty name writes no field 6 at all, rather than a field of length zero.
  if (!settings.instrument.empty()) {
    WriteStringField(big_endian_host, 6, settings.instrument, out);
  }
  WriteU32Field(big_endian_host, 7, settings.treble_clef_start_key_idx, out);
  std::vector<TaggedBytes> entries;
  entries.reserve(settings.clef_map.size());
  for (const PvxdClefMapEntry& entry : settings.clef_map) {
    // Entries keep the order of clef_map.
    entries.push_back(WriteClefMapEntry(entry));
  }
  // Unlike fields 6 and 13, the list is written even when it has no entries.
  WriteListField(big_endian_host, 8, entries, out);
  WriteU32Field(big_endian_host, 9, settings.smallest_notes_per_quarter, out);
  WriteByteField(big_endian_host, 10, settings.assign_clef_by_track, out);
  WriteByteField(big_endian_host, 11, settings.tablature, out);
  WriteU32Field(big_endian_host, 12, settings.frets, out);
  if (!settings.string_keys.empty()) {
    WriteU32VectorField(big_endian_host, 13, settings.string_keys, out);
  }
  WriteU32Field(big_endian_host, 14, settings.midi_program, out);
  return out;
}
