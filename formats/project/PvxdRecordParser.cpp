/*
 * Rebuilds a project record from its tagged stream: the walk hands over one field at a time, and
 * the switch picks the member by tag number and the reading method by the kind of value. Each
 * handler's result goes back to the walk, which decides whether to go on. Values are stored
 * without being compared with one another, so LoadOldFormat runs its limit checks on the finished
 * record before it uses it.
 */
#include "formats/project/PvxdRecordParser.h"

#include "formats/project/PvxdSubRecordParsers.h"
#include "formats/project/QuietFieldWalk.h"

bool ParsePvxdRecord(PvxdRecord& record, const TaggedBytes& data) {
  // The writer leaves out empty texts and arrays, so a reused record would keep the previous
  // project's values for each absent tag without this reset.
  record.Reset();
  QuietFieldWalk walk(data);
  PvxdRecord& r = record;
  return walk.Run([&](const TaggedFieldView& field) -> int32_t {
    switch (field.tag) {
      // The version is stored like any other number and does not steer the parsing; LoadOldFormat
      // chooses its path from file_version before it gets here.
      case 1: return walk.Scalar(field, r.version);
      case 2: return walk.Text(field, r.source_path);
      case 3: return walk.Text(field, r.title);
      case 4: return walk.Scalar(field, r.start_time);
      case 5: return walk.Scalar(field, r.stop_time);
      case 6: return walk.Scalar(field, r.sample_rate);
      case 7: return walk.Scalar(field, r.channel_count);
      case 8: return walk.Scalar(field, r.frame_count);
      case 9: return walk.Vector(field, r.planar_samples);
      case 10: return walk.Scalar(field, r.spectrogram_frames);
      case 11: return walk.Scalar(field, r.spectrogram_start);
      case 12: return walk.Scalar(field, r.spectrogram_stop);
      case 13: return walk.Scalar(field, r.spectrogram_time_step);
      case 14: return walk.Scalar(field, r.bins_per_key);
      case 15: return walk.Scalar(field, r.level_min);
      case 16: return walk.Scalar(field, r.level_max);
      case 17: return walk.Bytes(field, r.spectrogram_bytes);
      case 18: return walk.Scalar(field, r.low_percentile);
      case 19: return walk.Scalar(field, r.high_percentile);
      case 20: return walk.Scalar(field, r.low_level);
      case 21: return walk.Scalar(field, r.high_level);
      case 22: return walk.Scalar(field, r.volume_scale);
      case 24: return walk.Vector(field, r.note_keys);
      case 25: return walk.Vector(field, r.note_start_times);
      case 26: return walk.Vector(field, r.note_stop_times);
      case 27: return walk.Vector(field, r.note_probabilities);
      case 28: return walk.Vector(field, r.note_volumes);
      case 29: return walk.Vector(field, r.note_is_candidate);
      case 30: return walk.Vector(field, r.beat_numbers);
      case 31: return walk.Vector(field, r.beat_times_float);
      case 32: return walk.Vector(field, r.beat_time_signature_tops);
      case 33: return walk.Vector(field, r.beat_time_signature_bottoms);
      case 34: return walk.Vector(field, r.beat_tempos);
      case 35: return walk.Vector(field, r.beat_keys);
      case 36: return walk.Scalar(field, r.beat_drag_count);
      case 37: return walk.Text(field, r.created_version);
      case 38: return walk.Text(field, r.program_version);
      case 39: return walk.Scalar(field, r.whole_song);
      case 40: return walk.Scalar(field, r.reserved_number);
      case 41: return walk.Text(field, r.reserved_text);
      case 42: return walk.Scalar(field, r.smallest_notes_per_quarter);
      case 43: return walk.Bytes(field, r.audio_bytes);
      case 44:
        return walk.List(field, [&](const TaggedBytes& entry) {
          // The group is appended first and filled in place, so an entry that fails to parse
          // leaves a partly read group at the end of the list. Because entries are appended, a
          // second tag 44 would add to the groups already read.
          r.triplet_groups.emplace_back();
          return ReadTripletGroup(r.triplet_groups.back(), entry);
        });
      case 45: return walk.Vector(field, r.note_groups);
      case 46: return walk.Scalar(field, r.view_centre_x);
      case 47: return walk.Scalar(field, r.view_centre_y);
      case 48: return walk.Scalar(field, r.time_zoom);
      case 49: return walk.Scalar(field, r.key_zoom);
      case 50: return walk.Vector(field, r.note_locked);
      case 51:
        // The nested stream has its own tag numbering, so it needs a separate reader; returning
        // that reader's result lets damage inside the settings fail the whole parse.
        return walk.Nested(field, [&](const TaggedBytes& payload) {
          return ReadSheetSettings(r.sheet_settings, payload);
        });
      case 52:
        return walk.Nested(field, [&](const TaggedBytes& payload) {
          return ReadMidiSettings(r.midi_settings, payload);
        });
      case 53: return walk.Scalar(field, r.measure_display_offset);
      case 54: return walk.Vector(field, r.beat_times);
      // A stream without this tag leaves the array empty instead of filling it with -1 for each
      // note, so code that uses it must check the length before indexing by note.
      case 55: return walk.Vector(field, r.note_triplet_indices);
      case 56: return walk.Vector(field, r.note_absorbed_candidate);
      default: return walk.Skip(field);  // unknown tags (23, 0, above 56, gaps) are stepped over
    }
  });
}
