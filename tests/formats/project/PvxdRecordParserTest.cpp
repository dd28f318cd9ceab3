// Reading project records back: round trips, fields in any order, unknown tags, and damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "formats/project/PvxdRecordParser.h"
#include "formats/project/PvxdSubRecordParsers.h"
#include "tests/formats/TaggedStreamHelpers.h"

using testformats::FieldSpan;
using testformats::Fields;
using testformats::Hex;

namespace {

// Every field away from its default, so a field the parser dropped changes the re-encoding.
PvxdRecord FullRecord() {
  // The note lists have four entries each and the beat lists three, so the lists that belong
  // together agree in length.
  PvxdRecord r;
  r.version = 9;
  r.created_version = "4.15.2";
  r.program_version = "4.16.0";
  // The accented letters take two bytes each in UTF-8, so a length counted in characters would cut
  // the text short.
  r.source_path = "/home/ana/Música/étude.flac";
  r.title = "Étude";
  r.start_time = 1.25;
  r.stop_time = 61.5;
  r.sample_rate = 44100;
  r.channel_count = 2;
  // Matches the times above: 61.5 - 1.25 = 60.25 s, times 44100 is 2657025 frames.
  r.frame_count = 2657025;
  // Includes both ends of the 16-bit range, so a lost sign or a swapped byte shows.
  r.planar_samples = {-32768, 0, 32767, -1};
  r.audio_bytes = {'O', 'g', 'g', 'S', 0, 2};
  r.whole_song = true;
  r.spectrogram_frames = 3;
  r.spectrogram_start = 1.25;
  r.spectrogram_stop = 1.28;
  r.spectrogram_time_step = 0.01;
  r.bins_per_key = 0.5;
  r.level_min = -0.5;
  r.level_max = 812.25;
  r.spectrogram_bytes = {0, 255, 17, 3, 4, 5};
  r.low_percentile = 97;
  r.high_percentile = 98;
  r.low_level = 20.5;
  r.high_level = 30.75;
  r.volume_scale = 1.75;
  r.smallest_notes_per_quarter = 8;
  r.note_keys = {39, 40, 41, 87};
  r.note_start_times = {1.5, 1.75, 2.0, 3.0};
  r.note_stop_times = {0, 0, 2.25, 3.5};
  r.note_probabilities = {2.0f, 0.75f, 0.5f, 0.25f};
  // 255 fits only an unsigned byte; read as signed it would come back as -1.
  r.note_volumes = {64, 127, 255, 0};
  r.note_is_candidate = {0, 0, 0, 1};
  // The second group has times but no members, so an empty list inside a nested entry is covered
  // too.
  r.triplet_groups = {{{0, 1, 2}, 1.5, 2.25}, {{}, 4.0, 4.5}};
  r.note_groups = {1, 2, -1, 15};
  r.note_locked = {1, 0, 0, 0};
  r.note_triplet_indices = {0, 1, 2, -1};
  r.note_absorbed_candidate = {0, 1, 0, 0};
  r.beat_numbers = {1, 2, 3};
  r.beat_times_float = {1.0f, 1.5f, 2.0f};
  r.beat_times = {1.0, 1.5, 2.0};
  r.beat_time_signature_tops = {3, 0, 0};
  r.beat_time_signature_bottoms = {4, 0, 0};
  r.beat_tempos = {120, 0, 0};
  r.beat_keys = {-3, 1000, 1000};
  r.beat_drag_count = 5;
  r.measure_display_offset = -1;
  // All eight bytes differ, so a byte read from the wrong place changes the value.
  r.reserved_number = 0x0102030405060708ull;
  r.reserved_text = "spare";
  r.view_centre_x = 1234.5;
  r.view_centre_y = 321.25;
  r.time_zoom = 0.25;
  r.key_zoom = 0.75;
  PvxdSheetSettings& s = r.sheet_settings;
  s.octave_shift = -1;
  s.semitone_shift = 3;
  s.lowest_note_idx = 10;
  s.highest_note_idx = 80;
  s.remove_notes_outside_range = true;
  s.instrument = "Guitar";
  s.treble_clef_start_key_idx = 39;
  // Group 2 appears twice on purpose: the record holds a list, not a map, so duplicates and their
  // order must survive.
  s.clef_map = {{1, 0}, {2, 3}, {2, 1}};
  // Differs from the 8 of the record's own field of the same name, so mixing up the two would
  // show.
  s.smallest_notes_per_quarter = 16;
  s.assign_clef_by_track = true;
  s.tablature = true;
  s.frets = 19;
  s.string_keys = {43, 38, 33, 28, 23, 19};
  s.midi_program = 25;
  PvxdMidiSettings& m = r.midi_settings;
  m.midi_octave_shift = 1;
  m.midi_semitone_shift = -4;
  m.midi_lowest_note_idx = 5;
  m.midi_highest_note_idx = 70;
  m.midi_remove_notes_outside_range = true;
  m.midi_instrument = 24;
  m.midi_tempo = 2;
  m.midi_use_rounded_timing = true;
  m.midi_use_constant_midi_volume = true;
  m.midi_constant_volume = 90;
  return r;
}

// Parses into a new record and returns it even when the walk stopped early, so tests can check
// what was kept. The parser's result goes to complete if the caller passes one: true means the
// data was read to its end.
PvxdRecord Parsed(const TaggedBytes& data, bool* complete = nullptr) {
  PvxdRecord record;
  const bool reached_end = ParsePvxdRecord(record, data);
  if (complete) *complete = reached_end;
  return record;
}

TaggedBytes Concat(std::initializer_list<TaggedBytes> parts) {
  TaggedBytes out;
  for (const TaggedBytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A complete version field, used as a marker. Placed after an odd field, it is found only if the
// walk resumed at the right byte; placed before damage, it shows that earlier fields are kept.
const TaggedBytes kVersion9 = Hex("00 01 00 00 00 04 00 00 00 09");

}  // namespace

TEST(PvxdRecordParser, EveryFieldRoundTrips) {
  const TaggedBytes written = WritePvxdRecord(FullRecord());
  bool complete = false;
  const PvxdRecord read = Parsed(written, &complete);
  EXPECT_TRUE(complete);
  // Every field holds a non-default value, so one the parser missed would change these bytes.
  EXPECT_EQ(WritePvxdRecord(read), written);

  // Comparing bytes cannot reveal a field that the writer itself leaves out, since both encodings
  // would lack it. These checks read values directly, among them negative numbers, an empty nested
  // list and the last entries of lists.
  EXPECT_EQ(read.created_version, "4.15.2");
  EXPECT_EQ(read.beat_drag_count, 5);
  EXPECT_EQ(read.source_path, "/home/ana/Música/étude.flac");
  EXPECT_EQ(read.note_groups[2], -1);
  EXPECT_EQ(read.note_volumes[2], 255);
  EXPECT_EQ(read.note_triplet_indices[3], -1);
  EXPECT_EQ(read.triplet_groups.size(), 2u);
  EXPECT_TRUE(read.triplet_groups[1].note_indices.empty());
  EXPECT_EQ(read.triplet_groups[1].stop_time, 4.5);
  ASSERT_EQ(read.sheet_settings.clef_map.size(), 3u);
  EXPECT_EQ(read.sheet_settings.clef_map[2].staff, 1);
  EXPECT_EQ(read.sheet_settings.string_keys.back(), 19);
  EXPECT_EQ(read.midi_settings.midi_semitone_shift, -4);
  EXPECT_TRUE(read.midi_settings.midi_use_constant_midi_volume);
  EXPECT_EQ(read.reserved_number, 0x0102030405060708ull);
}

// The counterpart of the full record: empty texts, empty lists and zeros must survive as well.
TEST(PvxdRecordParser, DefaultRecordRoundTrips) {
  const TaggedBytes written = WritePvxdRecord(PvxdRecord());
  EXPECT_EQ(WritePvxdRecord(Parsed(written)), written);
}

TEST(PvxdRecordParser, FieldsInAnyOrderGiveTheSameRecord) {
  const TaggedBytes written = WritePvxdRecord(FullRecord());
  std::vector<FieldSpan> fields = Fields(written);
  // A fixed seed, so a failing order comes back on the next run.
  std::mt19937 random(7);
  for (int round = 0; round < 4; ++round) {
    // The first round reverses the fields, which puts each one ahead of all those it used to
    // follow. The later rounds mix them at random.
    if (round == 0) {
      std::reverse(fields.begin(), fields.end());
    } else {
      std::shuffle(fields.begin(), fields.end(), random);
    }
    TaggedBytes shuffled;
    for (const FieldSpan& f : fields) {
      // A span covers a whole field with its header, so moving it leaves the field itself intact.
      shuffled.insert(shuffled.end(), written.begin() + f.offset,
                      written.begin() + f.offset + f.size);
    }
    // Confirms that the spans add up to the whole file and that no bytes were lost between fields.
    ASSERT_EQ(shuffled.size(), written.size());
    // The writer has a fixed field order of its own, so a correctly parsed shuffle is written back
    // in the original order.
    EXPECT_EQ(WritePvxdRecord(Parsed(shuffled)), written) << "round " << round;
  }
}

TEST(PvxdRecordParser, ParsingResetsWhatTheRecordHeld) {
  PvxdRecord record = FullRecord();
  // Empty data is a complete record without fields: the call succeeds and leaves the defaults, not
  // the old content.
  EXPECT_TRUE(ParsePvxdRecord(record, {}));
  EXPECT_EQ(WritePvxdRecord(record), WritePvxdRecord(PvxdRecord()));

  EXPECT_TRUE(ParsePvxdRecord(record, kVersion9));
  PvxdRecord expected;
  expected.version = 9;
  EXPECT_EQ(WritePvxdRecord(record), WritePvxdRecord(expected));
}

TEST(PvxdRecordParser, OddFieldsAreSteppedOverOrSkipped) {
  // Unknown tags (23, 300, 0) of any length are stepped over.
  PvxdRecord r = Parsed(Concat({Hex("00 17 00 00 00 05 01 02 03 04 05"),
                                Hex("01 2C 00 00 00 05 01 02 03 04 05"), Hex("00 00 00 00 00 00"),
                                kVersion9}));
  // Tag 300 is 01 2C, and its low byte alone is 44, the tag of the triplet list. Both tag bytes
  // have to be read for it to count as unknown.
  EXPECT_EQ(r.version, 9);

  // A scalar of the wrong width is skipped and the walk goes on.
  bool complete = false;
  r = Parsed(Concat({Hex("00 06 00 00 00 02 AC 44"), kVersion9}), &complete);
  // The two bytes AC 44 would be 44100 as a 16-bit number, but the field is four bytes wide, so
  // the value stays 0.
  EXPECT_EQ(r.sample_rate, 0);
  EXPECT_EQ(r.version, 9);
  EXPECT_TRUE(complete);

  // A vector of 5 bytes holds two 16-bit keys; the next field starts after all 5 bytes.
  r = Parsed(Concat({Hex("00 18 00 00 00 05 00 27 00 28 99"), kVersion9}));
  // 00 27 is 39 and 00 28 is 40. The odd byte 99 is dropped.
  EXPECT_EQ(r.note_keys, (std::vector<int16_t>{39, 40}));
  EXPECT_EQ(r.version, 9);

  // An empty byte block stays empty; the walk goes on.
  r = Parsed(Concat({Hex("00 11 00 00 00 00"), kVersion9}));
  EXPECT_TRUE(r.spectrogram_bytes.empty());
  EXPECT_EQ(r.version, 9);
}

// When a tag comes twice, texts are joined, a number list is replaced by the later one, triplet
// groups are added, and nested settings start again from their defaults.
TEST(PvxdRecordParser, RepeatedTagsFollowTheirKind) {
  const TaggedBytes title_a = Hex("00 03 00 00 00 01 61");
  const TaggedBytes title_b = Hex("00 03 00 00 00 01 62");
  const TaggedBytes keys_a = Hex("00 18 00 00 00 04 00 01 00 02");
  const TaggedBytes keys_b = Hex("00 18 00 00 00 02 00 03");
  // The payload of 24 bytes is one entry: a 4-byte length of 20, then sub-tag 2 with the 8-byte
  // number 1.0 (14 bytes) and sub-tag 3 with no data (6 bytes).
  const TaggedBytes group = Hex("00 2C 00 00 00 18  00 00 00 14  00 02 00 00 00 08 3F F0 00 00 00 00 00 00 00 03 00 00 00 00");
  PvxdSheetSettings first;
  first.instrument = "Piano";
  first.octave_shift = 2;
  TaggedBytes sheet_a, sheet_b;
  WriteBytesField(HostIsBigEndian(), 51, WritePvxdSheetSettings(first), sheet_a);
  // The second settings field holds only sub-tag 14 with the value 5, so whatever else is left in
  // the result would have come from the first one.
  WriteBytesField(HostIsBigEndian(), 51, Hex("00 0E 00 00 00 04 00 00 00 05"), sheet_b);

  const PvxdRecord r =
      Parsed(Concat({title_a, keys_a, group, sheet_a, title_b, keys_b, group, sheet_b}));
  EXPECT_EQ(r.title, "ab");
  EXPECT_EQ(r.note_keys, (std::vector<int16_t>{3}));
  ASSERT_EQ(r.triplet_groups.size(), 2u);
  EXPECT_EQ(r.triplet_groups[1].start_time, 1.0);
  EXPECT_EQ(r.sheet_settings.midi_program, 5);
  // The first field set 2 here; the second does not mention it, so it is back to 0.
  EXPECT_EQ(r.sheet_settings.octave_shift, 0);
  EXPECT_TRUE(r.sheet_settings.instrument.empty());
}

TEST(PvxdRecordParser, TripletListEntries) {
  bool complete = false;
  PvxdRecord r = Parsed(Concat({Hex("00 2C 00 00 00 00"), kVersion9}), &complete);
  // A list of length zero is valid and adds no group.
  EXPECT_TRUE(r.triplet_groups.empty());
  EXPECT_TRUE(complete);

  // Two entries, the first empty, the second with a start time of 4 bytes, which is skipped.
  r = Parsed(Concat({Hex("00 2C 00 00 00 12  00 00 00 00  00 00 00 0A 00 02 00 00 00 04 3F F0 00 00"),
                     kVersion9}));
  // The 18 bytes are 4 for the empty entry's length, 4 for the second length and 10 for its
  // sub-field. An empty entry still counts as a group.
  ASSERT_EQ(r.triplet_groups.size(), 2u);
  // Read as a 4-byte float those bytes would give 1.875. The field expects 8 bytes, so they are
  // not converted.
  EXPECT_EQ(r.triplet_groups[1].start_time, 0.0);
  EXPECT_EQ(r.version, 9);

  // An entry whose length runs past the end of the data adds no group and ends the walk.
  r = Parsed(Concat({kVersion9, Hex("00 2C 00 00 00 08  00 00 00 00  00 00 00 09")}), &complete);
  // The empty first entry is complete and stays. The second claims 9 bytes where none are left.
  EXPECT_EQ(r.triplet_groups.size(), 1u);
  EXPECT_EQ(r.version, 9);
  EXPECT_FALSE(complete);
}

// In all these cases the version comes first and the damage after it, so the version must be kept,
// the damaged field must leave nothing behind and the result must be false.
TEST(PvxdRecordParser, DamageStopsTheWalkAndIsReported) {
  struct Case {
    const char* name;
    TaggedBytes data;
  };
  // A header takes 6 bytes, so three stray ones cannot start a field. The title claims 4 bytes and
  // has 3. The largest length, FF FF FF FF, would wrap around if added to a position in 32 bits,
  // so the bounds check must not rely on such a sum.
  const std::vector<Case> cases = {
      {"stray bytes", Concat({kVersion9, Hex("00 03 00")})},
      {"title past the end", Concat({kVersion9, Hex("00 03 00 00 00 04 61 62 63")})},
      {"unknown tag past the end", Concat({kVersion9, Hex("00 63 00 00 00 04 61 62 63")})},
      {"huge vector length", Concat({kVersion9, Hex("00 18 7F FF FF F0 00 27")})},
      {"largest length", Concat({kVersion9, Hex("00 11 FF FF FF FF 00")})},
  };
  for (const Case& c : cases) {
    // Starts as true, so the check below passes only if the parser really reported the damage.
    bool complete = true;
    const PvxdRecord r = Parsed(c.data, &complete);
    EXPECT_FALSE(complete) << c.name;
    EXPECT_EQ(r.version, 9) << c.name;
    EXPECT_TRUE(r.title.empty()) << c.name;
    EXPECT_TRUE(r.note_keys.empty()) << c.name;
    EXPECT_TRUE(r.spectrogram_bytes.empty()) << c.name;
  }
}

// The outer field's length is right even though its content is damaged, so the walk can step over
// it and still read the version. The damage inside is reported all the same.
TEST(PvxdRecordParser, DamagedNestedSettingsDoNotStopTheWalk) {
  TaggedBytes sheet;
  // Sub-tag 1 is read, then sub-tag 2 claims more bytes than the payload holds.
  WriteBytesField(HostIsBigEndian(), 51,
                  Hex("00 01 00 00 00 04 FF FF FF FF 00 02 00 00 00 09 00"), sheet);
  bool complete = true;
  const PvxdRecord r = Parsed(Concat({sheet, kVersion9}), &complete);
  // FF FF FF FF is -1 as a signed number. It was read before the damaged sub-field and is kept.
  EXPECT_EQ(r.sheet_settings.octave_shift, -1);
  EXPECT_EQ(r.sheet_settings.semitone_shift, 0);
  EXPECT_EQ(r.version, 9);
  EXPECT_FALSE(complete);
}

// Cutting a valid file anywhere, or spoiling any one byte, must never crash, hang or allocate
// wildly. A cut inside a field is reported; fields before the cut are kept.
TEST(PvxdRecordParser, EveryTruncationAndCorruptionIsHandled) {
  const TaggedBytes written = WritePvxdRecord(FullRecord());
  // Holds the start of each field. The end of the file is not needed, because the loop below stops
  // one byte short of it.
  std::vector<size_t> boundaries;
  for (const FieldSpan& f : Fields(written)) boundaries.push_back(f.offset);

  for (size_t cut = 0; cut < written.size(); ++cut) {
    const TaggedBytes prefix(written.begin(), written.begin() + cut);
    bool complete = false;
    const PvxdRecord r = Parsed(prefix, &complete);
    // A cut between two fields leaves a shorter but valid record, so it counts as complete. That
    // includes cut 0, the empty file.
    const bool at_boundary =
        std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
    EXPECT_EQ(complete, at_boundary) << "cut at " << cut;
    // The version field is first and 10 bytes long: after 9 bytes it is still missing, after 10 it
    // is read.
    EXPECT_EQ(r.version, cut >= 10 ? 9 : 0) << "cut at " << cut;
  }

  for (size_t at = 0; at < written.size(); ++at) {
    // The three patterns flip all bits, the highest bit and the lowest bit. On a length byte that
    // gives huge values as well as ones that are wrong by little.
    for (uint8_t spoil : {uint8_t(0xFF), uint8_t(0x80), uint8_t(0x01)}) {
      TaggedBytes damaged = written;
      damaged[at] ^= spoil;
      PvxdRecord r;
      // The result is ignored, because a spoiled byte may only change a value and leave the
      // structure whole.
      ParsePvxdRecord(r, damaged);
      // A key takes two bytes, so there can never be more keys than bytes. A list sized from a
      // damaged length would break this.
      EXPECT_LE(r.note_keys.size(), damaged.size());
    }
  }
}

TEST(PvxdSubRecordParsers, MissingSubFieldsReadAsCleared) {
  PvxdSheetSettings sheet;
  sheet.instrument = "Piano";
  sheet.highest_note_idx = 87;
  // The settings hold values from before. Reading an empty payload succeeds and must clear them.
  EXPECT_TRUE(ReadSheetSettings(sheet, {}));
  EXPECT_EQ(WritePvxdSheetSettings(sheet), WritePvxdSheetSettings(PvxdSheetSettings()));

  PvxdMidiSettings midi;
  midi.midi_constant_volume = 64;
  EXPECT_TRUE(ReadMidiSettings(midi, {}));
  EXPECT_EQ(WritePvxdMidiSettings(midi), WritePvxdMidiSettings(PvxdMidiSettings()));

  EXPECT_TRUE(ReadSheetSettings(sheet, Hex("00 0E 00 00 00 04 00 00 00 05")));
  EXPECT_EQ(sheet.midi_program, 5);
  // A sub-field that the payload leaves out reads as 0.
  EXPECT_EQ(sheet.highest_note_idx, 0);
}

TEST(PvxdSubRecordParsers, ClefListEntries) {
  PvxdSheetSettings sheet;
  // Group 1 on staff 0, group 2 on staff 1.
  EXPECT_TRUE(ReadSheetSettings(sheet, Hex("00 08 00 00 00 30"
                                           "00 00 00 14 00 01 00 00 00 04 00 00 00 01"
                                           "00 02 00 00 00 04 00 00 00 00"
                                           "00 00 00 14 00 01 00 00 00 04 00 00 00 02"
                                           "00 02 00 00 00 04 00 00 00 01")));
  // The payload of 48 bytes is two entries of 24: a 4-byte length, then two sub-fields of 10
  // bytes, sub-tag 1 for the group and sub-tag 2 for the staff.
  ASSERT_EQ(sheet.clef_map.size(), 2u);
  EXPECT_EQ(sheet.clef_map[0].group, 1);
  EXPECT_EQ(sheet.clef_map[0].staff, 0);
  EXPECT_EQ(sheet.clef_map[1].group, 2);
  EXPECT_EQ(sheet.clef_map[1].staff, 1);

  // An empty entry adds (0, 0); one with only a group adds it on staff 0.
  EXPECT_TRUE(ReadSheetSettings(
      sheet, Hex("00 08 00 00 00 12  00 00 00 00  00 00 00 0A 00 01 00 00 00 04 00 00 00 03")));
  // Two entries and not four: a new read replaces the list from the call before.
  ASSERT_EQ(sheet.clef_map.size(), 2u);
  EXPECT_EQ(sheet.clef_map[0].group, 0);
  EXPECT_EQ(sheet.clef_map[1].group, 3);
  EXPECT_EQ(sheet.clef_map[1].staff, 0);

  // An entry whose length reaches past the payload is not added and ends the walk.
  EXPECT_FALSE(ReadSheetSettings(
      sheet, Hex("00 08 00 00 00 08  00 00 00 00  00 00 00 20 00 0E 00 00 00 04 00 00 00 05")));
  // Only the empty first entry is added. The second claims 32 bytes, far more than the payload has
  // left.
  EXPECT_EQ(sheet.clef_map.size(), 1u);
  // The walk has ended by then, so the sub-tag 14 that follows is not read and its 5 does not
  // arrive.
  EXPECT_EQ(sheet.midi_program, 0);
}

TEST(PvxdSubRecordParsers, OddSubFields) {
  PvxdSheetSettings sheet;
  // Sub-tag 7 of 2 bytes and unknown sub-tags 0 and 15 are skipped; 13 of 6 bytes gives one key.
  EXPECT_TRUE(ReadSheetSettings(sheet, Hex("00 07 00 00 00 02 00 27"
                                           "00 00 00 00 00 01 AA"
                                           "00 0F 00 00 00 04 00 00 00 01"
                                           "00 0D 00 00 00 06 00 00 00 28 00 00"
                                           "00 06 00 00 00 02 50 69 00 06 00 00 00 01 61"
                                           "00 0C 00 00 00 04 00 00 00 13")));
  EXPECT_EQ(sheet.treble_clef_start_key_idx, 0);
  // Four of the six bytes make one key, 00 00 00 28 = 40, and the two left over are dropped.
  EXPECT_EQ(sheet.string_keys, (std::vector<int32_t>{40}));
  // Sub-tag 6 comes twice, with "Pi" and then "a": inside nested settings, too, a repeated text is
  // joined.
  EXPECT_EQ(sheet.instrument, "Pia");
  EXPECT_EQ(sheet.frets, 19);

  // A sub-field past the end keeps what came before; stray bytes after the last field are ignored.
  PvxdMidiSettings midi;
  EXPECT_FALSE(ReadMidiSettings(midi, Hex("00 06 00 00 00 04 00 00 00 18 00 07 00 00 00 04 00")));
  // 00 00 00 18 is 24, read before the sub-field that claims four bytes and has one.
  EXPECT_EQ(midi.midi_instrument, 24);
  EXPECT_EQ(midi.midi_tempo, 0);
  // The three stray bytes are too few for a header. They change no value, but the result is still
  // false.
  EXPECT_FALSE(ReadMidiSettings(midi, Hex("00 0A 00 00 00 04 00 00 00 40 00 00 00")));
  EXPECT_EQ(midi.midi_constant_volume, 64);

  PvxdTripletGroup group;
  EXPECT_TRUE(ReadTripletGroup(group, Hex("00 03 00 00 00 08 40 00 00 00 00 00 00 00")));
  // Only sub-tag 3, the stop time, is present: 40 followed by seven zero bytes is 2.0 as a double.
  // The members are left empty.
  EXPECT_TRUE(group.note_indices.empty());
  EXPECT_EQ(group.stop_time, 2.0);
}
