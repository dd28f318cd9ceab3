/*
 * Turns a sheet settings value into its nested field stream by appending one field after another,
 * in ascending tag order, to a single buffer. Each clef map entry first becomes a small stream of
 * its own, and the finished streams then go out together as one list field. The assertions act
 * only at compile time and tie the member types to those of ExportSettings. ReadSheetSettings and
 * ReadClefMapEntry take the same tags back, so a tag changed here must change there too.
 */
#include "formats/project/PvxdSheetSettings.h"

#include <map>
#include <type_traits>

#include "model/settings/ExportSettings.h"

namespace {

// The record mirrors the sheet half of the job's export settings member by member; a change of
// type there must show up here rather than as a silent narrowing on save.
#define PX_SAME_MEMBER_TYPE(member)                                                     \
  static_assert(std::is_same<decltype(PvxdSheetSettings::member),                       \
                             decltype(ExportSettings::member)>::value,                  \
                "PvxdSheetSettings::" #member " no longer mirrors ExportSettings")
// The types must be identical, not merely convertible: int32_t against int64_t stops the build. A
// member added to both structs is checked only once it has its own line here.
PX_SAME_MEMBER_TYPE(octave_shift);
PX_SAME_MEMBER_TYPE(semitone_shift);
PX_SAME_MEMBER_TYPE(lowest_note_idx);
PX_SAME_MEMBER_TYPE(highest_note_idx);
PX_SAME_MEMBER_TYPE(remove_notes_outside_range);
PX_SAME_MEMBER_TYPE(instrument);
PX_SAME_MEMBER_TYPE(treble_clef_start_key_idx);
PX_SAME_MEMBER_TYPE(smallest_notes_per_quarter);
PX_SAME_MEMBER_TYPE(assign_clef_by_track);
PX_SAME_MEMBER_TYPE(tablature);
PX_SAME_MEMBER_TYPE(frets);
PX_SAME_MEMBER_TYPE(string_keys);
PX_SAME_MEMBER_TYPE(midi_program);
#undef PX_SAME_MEMBER_TYPE
static_assert(std::is_same<decltype(ExportSettings::staff_by_group),
                           std::map<decltype(PvxdClefMapEntry::group),
                                    decltype(PvxdClefMapEntry::staff)>>::value,
              "clef_map entries no longer mirror ExportSettings::staff_by_group");

// Tags 1 and 2 count within the entry, so they do not clash with the shifts that carry tags 1 and
// 2 in the record around it.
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
  // An empty text needs no field: the reader resets its target first, so a missing tag 6 reads
  // back as empty.
  if (!settings.instrument.empty()) {
    WriteStringField(big_endian_host, 6, settings.instrument, out);
  }
  WriteU32Field(big_endian_host, 7, settings.treble_clef_start_key_idx, out);
  // The entries are built in full first because each one is stored behind its own length, which is
  // known only once its stream is finished.
  std::vector<TaggedBytes> entries;
  entries.reserve(settings.clef_map.size());
  for (const PvxdClefMapEntry& entry : settings.clef_map) {
    entries.push_back(WriteClefMapEntry(entry));
  }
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
