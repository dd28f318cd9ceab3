/*
 * Serialises a project record by appending one tagged field after another to a single buffer, so
 * the order of the calls is the order in the file. Direct writes emit a field even when its value
 * is zero, while OptionalFieldWriter appends to the same buffer and drops empty values. Nested
 * parts, namely triplet groups and the two settings records, are first built as complete streams
 * and then embedded as payloads, so their tag numbers can repeat those of the record.
 */
#include "formats/project/PvxdRecord.h"

namespace {

// A group without indices loses tag 1 but still writes its span, so the entry is not an empty
// block.
TaggedBytes WriteTripletGroup(const PvxdTripletGroup& group) {
  const bool big_endian_host = HostIsBigEndian();
  TaggedBytes out;
  if (!group.note_indices.empty()) WriteU32VectorField(big_endian_host, 1, group.note_indices, out);
  WriteF64Field(big_endian_host, 2, group.start_time, out);
  WriteF64Field(big_endian_host, 3, group.stop_time, out);
  return out;
}

// Texts and arrays are left out when empty, so an absent field reads back empty.
class OptionalFieldWriter {
 public:
  // Keeps a reference to the caller's buffer, which must therefore outlive the writer.
  OptionalFieldWriter(bool big_endian_host, TaggedBytes& out)
      : big_endian_host_(big_endian_host), out_(out) {}

  void Text(uint16_t tag, const std::string& value) {
    if (!value.empty()) WriteStringField(big_endian_host_, tag, value, out_);
  }
  void Array(uint16_t tag, const std::vector<int16_t>& value) {
    if (!value.empty()) WriteU16VectorField(big_endian_host_, tag, value, out_);
  }
  void Array(uint16_t tag, const std::vector<int32_t>& value) {
    if (!value.empty()) WriteU32VectorField(big_endian_host_, tag, value, out_);
  }
  void Array(uint16_t tag, const std::vector<float>& value) {
    if (!value.empty()) WriteF32VectorField(big_endian_host_, tag, value, out_);
  }
  void Array(uint16_t tag, const std::vector<double>& value) {
    if (!value.empty()) WriteF64VectorField(big_endian_host_, tag, value, out_);
  }
  // Signed and unsigned bytes go through the same field writer, so signedness is not recorded: a
  // stored -1 has the same bits as 255, and the member type on the reading side decides between
  // them.
  void Array(uint16_t tag, const std::vector<uint8_t>& value) {
    if (!value.empty()) WriteByteVectorField(big_endian_host_, tag, value, out_);
  }
  void Array(uint16_t tag, const std::vector<int8_t>& value) {
    if (!value.empty()) WriteByteVectorField(big_endian_host_, tag, value, out_);
  }

 private:
  bool big_endian_host_;
  TaggedBytes& out_;
};

}  // namespace

TaggedBytes WritePvxdRecord(const PvxdRecord& r) {
  const bool be = HostIsBigEndian();
  TaggedBytes out;
  OptionalFieldWriter optional(be, out);

  WriteU32Field(be, 1, r.version, out);
  optional.Text(37, r.created_version);
  optional.Text(38, r.program_version);
  optional.Text(2, r.source_path);
  optional.Text(3, r.title);
  WriteF64Field(be, 4, r.start_time, out);
  WriteF64Field(be, 5, r.stop_time, out);
  WriteU32Field(be, 6, r.sample_rate, out);
  WriteU32Field(be, 7, r.channel_count, out);
  WriteU32Field(be, 8, r.frame_count, out);
  // Tag 9 vanishes when there are no planar samples, whereas tag 43 is written even when the audio
  // block is empty.
  optional.Array(9, r.planar_samples);
  WriteBytesField(be, 43, r.audio_bytes, out);
  WriteByteField(be, 39, r.whole_song, out);

  WriteU32Field(be, 10, r.spectrogram_frames, out);
  WriteF64Field(be, 11, r.spectrogram_start, out);
  WriteF64Field(be, 12, r.spectrogram_stop, out);
  WriteF64Field(be, 13, r.spectrogram_time_step, out);
  WriteF64Field(be, 14, r.bins_per_key, out);
  WriteF64Field(be, 15, r.level_min, out);
  WriteF64Field(be, 16, r.level_max, out);
  WriteBytesField(be, 17, r.spectrogram_bytes, out);
  WriteF64Field(be, 18, r.low_percentile, out);
  WriteF64Field(be, 19, r.high_percentile, out);
  WriteF64Field(be, 20, r.low_level, out);
  WriteF64Field(be, 21, r.high_level, out);
  WriteF64Field(be, 22, r.volume_scale, out);
  WriteU32Field(be, 42, r.smallest_notes_per_quarter, out);

  // Element i of each note array describes the same note. Lengths are not compared here, so
  // whoever fills the record must keep the arrays in step.
  optional.Array(24, r.note_keys);
  optional.Array(25, r.note_start_times);
  optional.Array(26, r.note_stop_times);
  optional.Array(27, r.note_probabilities);
  optional.Array(28, r.note_volumes);
  optional.Array(29, r.note_is_candidate);
  std::vector<TaggedBytes> groups;
  groups.reserve(r.triplet_groups.size());
  for (const PvxdTripletGroup& group : r.triplet_groups) groups.push_back(WriteTripletGroup(group));
  WriteListField(be, 44, groups, out);
  optional.Array(45, r.note_groups);
  optional.Array(50, r.note_locked);
  optional.Array(55, r.note_triplet_indices);
  optional.Array(56, r.note_absorbed_candidate);

  optional.Array(30, r.beat_numbers);
  optional.Array(31, r.beat_times_float);
  // Double times sit beside the float ones because a float is coarse late in a song: between 128
  // and 256 seconds its steps are about 15 microseconds.
  optional.Array(54, r.beat_times);
  optional.Array(32, r.beat_time_signature_tops);
  optional.Array(33, r.beat_time_signature_bottoms);
  optional.Array(34, r.beat_tempos);
  optional.Array(35, r.beat_keys);
  WriteU32Field(be, 36, r.beat_drag_count, out);
  WriteU32Field(be, 53, r.measure_display_offset, out);
  WriteU64Field(be, 40, r.reserved_number, out);
  optional.Text(41, r.reserved_text);

  WriteF64Field(be, 46, r.view_centre_x, out);
  WriteF64Field(be, 47, r.view_centre_y, out);
  WriteF64Field(be, 48, r.time_zoom, out);
  WriteF64Field(be, 49, r.key_zoom, out);
  WriteBytesField(be, 51, WritePvxdSheetSettings(r.sheet_settings), out);
  WriteBytesField(be, 52, WritePvxdMidiSettings(r.midi_settings), out);
  return out;
}
