// The project record's writer and its two settings sub-records: exact layout and sizes.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/project/PvxdRecord.h"
#include "tests/formats/TaggedStreamHelpers.h"

using testformats::FieldBytes;
using testformats::Fields;
using testformats::Hex;
using testformats::Tags;

// A field is a two-byte tag, a four-byte big-endian payload length, then the payload; the expected
// bytes in these tests all follow from that. Tags are not in numeric order (43 and 39 stand
// between 8 and 10), so sorting them in the writer would fail here.
TEST(PvxdRecordWriter, DefaultRecordHasEveryAlwaysWrittenFieldInOrder) {
  const TaggedBytes bytes = WritePvxdRecord(PvxdRecord());
  EXPECT_EQ(bytes.size(), 555u);
  EXPECT_EQ(Tags(bytes), (std::vector<int>{1,  4,  5,  6,  7,  8,  43, 39, 10, 11, 12, 13, 14, 15,
                                           16, 17, 18, 19, 20, 21, 22, 42, 36, 53, 40, 46, 47, 48,
                                           49, 51, 52}));
  // Fields 43 and 17 are written even with nothing in them, as a bare six-byte header whose length
  // is 0.
  EXPECT_EQ(FieldBytes(bytes, 43), Hex("00 2B 00 00 00 00"));
  EXPECT_EQ(FieldBytes(bytes, 17), Hex("00 11 00 00 00 00"));
  EXPECT_EQ(FieldBytes(bytes, 40), Hex("00 28 00 00 00 08 00 00 00 00 00 00 00 00"));
  // The settings sub-records are nested whole: a six-byte header, then the same 101 and 91 bytes
  // that their own writers give for default settings.
  EXPECT_EQ(FieldBytes(bytes, 51).size(), 6u + 101u);
  EXPECT_EQ(FieldBytes(bytes, 52).size(), 6u + 91u);
}

TEST(PvxdRecordWriter, VersionFieldComesFirstAndTextsOnlyWhenNotEmpty) {
  PvxdRecord record;
  record.version = 9;
  record.title = "Für Elise";
  TaggedBytes bytes = WritePvxdRecord(record);
  EXPECT_EQ(TaggedBytes(bytes.begin(), bytes.begin() + 10), Hex("00 01 00 00 00 04 00 00 00 09"));
  // The length counts UTF-8 bytes, not characters: the title has nine characters, but ü takes two
  // bytes (C3 BC), which makes 0A.
  EXPECT_EQ(FieldBytes(bytes, 3), Hex("00 03 00 00 00 0A 46 C3 BC 72 20 45 6C 69 73 65"));
  // An empty result means the tag is absent; a field written without payload would still return
  // its six header bytes.
  EXPECT_TRUE(FieldBytes(bytes, 2).empty());

  record.created_version = "4.15.0";
  record.program_version = "4.16.0";
  record.source_path = "/music/a.flac";
  EXPECT_EQ(Tags(WritePvxdRecord(record)),
            (std::vector<int>{1,  37, 38, 2,  3,  4,  5,  6,  7,  8,  43, 39, 10, 11, 12, 13, 14,
                              15, 16, 17, 18, 19, 20, 21, 22, 42, 36, 53, 40, 46, 47, 48, 49, 51,
                              52}));
}

TEST(PvxdRecordWriter, NotesTripletsAndBeatsGoInTheirOrder) {
  PvxdRecord record;
  // The ten note lists run in parallel, so index i describes the same note in each; the seven beat
  // lists below do the same for two beats.
  record.note_keys = {39, 40, 41, 50};
  record.note_start_times = {1.0, 1.25, 1.5, 2.0};
  record.note_stop_times = {0, 0, 0, 2.5};
  record.note_probabilities = {2.0f, 0.9f, 0.8f, 0.3f};
  record.note_volumes = {64, 70, 80, 30};
  record.note_is_candidate = {0, 0, 0, 1};
  record.note_groups = {1, 1, 1, 1};
  record.note_locked = {0, 1, 0, 0};
  record.note_triplet_indices = {0, 1, 2, -1};
  record.note_absorbed_candidate = {0, 0, 1, 0};
  record.triplet_groups = {{{0, 1, 2}, 1.0, 1.75}, {{}, 3.0, 3.5}};
  record.beat_numbers = {1, 2};
  record.beat_times = {0.1, 0.6};
  record.beat_times_float = {0.1f, 0.6f};
  record.beat_time_signature_tops = {4, 0};
  record.beat_time_signature_bottoms = {4, 0};
  record.beat_tempos = {120, 0};
  record.beat_keys = {-2, 1000};
  const TaggedBytes bytes = WritePvxdRecord(record);

  const std::vector<int> tags = Tags(bytes);
  const std::vector<int> expected_middle = {42, 24, 25, 26, 27, 28, 29, 44, 45, 50, 55,
                                            56, 30, 31, 54, 32, 33, 34, 35, 36};
  // The search needs one unbroken run: the note, triplet and beat fields must all fall between 42
  // and 36, which are neighbours in a default record.
  auto at = std::search(tags.begin(), tags.end(), expected_middle.begin(), expected_middle.end());
  EXPECT_NE(at, tags.end());

  // Group one: an entry of 18 + 14 + 14 bytes; group two, without indices, of 28 bytes.
  const TaggedBytes triplets = FieldBytes(bytes, 44);
  // Each entry has a four-byte length in front: 4 + 46 for the first group and 4 + 28 for the
  // second. The second is shorter by 18 because its index field is left out entirely, header
  // included.
  ASSERT_EQ(triplets.size(), 6u + 50u + 32u);
  EXPECT_EQ(TaggedBytes(triplets.begin(), triplets.begin() + 10), Hex("00 2C 00 00 00 52 00 00 00 2E"));
  // The second entry starts at 6 + 50 = 56, and its length 1C is 28.
  EXPECT_EQ(TaggedBytes(triplets.begin() + 56, triplets.begin() + 60), Hex("00 00 00 1C"));
  // Triplet indices take one byte each, so -1 becomes FF.
  EXPECT_EQ(FieldBytes(bytes, 55), Hex("00 37 00 00 00 04 00 01 02 FF"));

  // Beat times twice: as floats and as doubles.
  EXPECT_EQ(FieldBytes(bytes, 31).size(), 6u + 8u);
  EXPECT_EQ(FieldBytes(bytes, 54).size(), 6u + 16u);
  // Beat keys take four bytes each, in two's complement: -2 is FFFFFFFE and 1000 is 3E8.
  EXPECT_EQ(FieldBytes(bytes, 35), Hex("00 23 00 00 00 08 FF FF FF FE 00 00 03 E8"));
}

TEST(PvxdRecordWriter, MidiSettingsAreAlways91Bytes) {
  PvxdMidiSettings settings;
  EXPECT_EQ(WritePvxdMidiSettings(settings).size(), 91u);
  settings.midi_octave_shift = -2;
  settings.midi_remove_notes_outside_range = true;
  settings.midi_constant_volume = 127;
  const TaggedBytes bytes = WritePvxdMidiSettings(settings);
  // The size can't change with the values because all ten fields are written at fixed widths: 60
  // header bytes and 31 of payload.
  EXPECT_EQ(bytes.size(), 91u);
  EXPECT_EQ(Tags(bytes), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(FieldBytes(bytes, 1), Hex("00 01 00 00 00 04 FF FF FF FE"));
  EXPECT_EQ(FieldBytes(bytes, 5), Hex("00 05 00 00 00 01 01"));
}

TEST(PvxdRecordWriter, SheetSettingsLeaveOutEmptyTextAndLists) {
  PvxdSheetSettings settings;
  TaggedBytes bytes = WritePvxdSheetSettings(settings);
  EXPECT_EQ(bytes.size(), 101u);
  // Tags 6, 8 and 13 are missing here: the instrument text, the clef map and the string keys,
  // which are left out when empty.
  EXPECT_EQ(Tags(bytes), (std::vector<int>{1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 14}));
  EXPECT_EQ(FieldBytes(bytes, 5), Hex("00 05 00 00 00 01 00"));
  EXPECT_EQ(FieldBytes(bytes, 14), Hex("00 0E 00 00 00 04 00 00 00 00"));  // 0 stays 0

  settings.instrument = "Piano";
  bytes = WritePvxdSheetSettings(settings);
  // The text adds its header and one byte per letter: 101 + 6 + 5.
  EXPECT_EQ(bytes.size(), 112u);
  EXPECT_EQ(Tags(bytes), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 14}));
  EXPECT_EQ(FieldBytes(bytes, 6), Hex("00 06 00 00 00 05 50 69 61 6E 6F"));
}

TEST(PvxdRecordWriter, SheetSettingsListsKeepTheirOrder) {
  PvxdSheetSettings settings;
  settings.clef_map = {{1, 0}};
  settings.frets = -1;
  settings.octave_shift = -2;
  settings.string_keys = {40, 35, 30};
  TaggedBytes bytes = WritePvxdSheetSettings(settings);
  // The payload of 18 hex (24) bytes is one entry: its length 14 hex (20), then two ten-byte
  // fields holding the pair's two numbers.
  EXPECT_EQ(FieldBytes(bytes, 8), Hex("00 08 00 00 00 18  00 00 00 14"
                                      "00 01 00 00 00 04 00 00 00 01"
                                      "00 02 00 00 00 04 00 00 00 00"));
  EXPECT_EQ(FieldBytes(bytes, 13),
            Hex("00 0D 00 00 00 0C 00 00 00 28 00 00 00 23 00 00 00 1E"));
  EXPECT_EQ(FieldBytes(bytes, 12), Hex("00 0C 00 00 00 04 FF FF FF FF"));
  EXPECT_EQ(FieldBytes(bytes, 1), Hex("00 01 00 00 00 04 FF FF FF FE"));
  EXPECT_EQ(bytes.size(), 101u + 30u + 18u);

  settings.clef_map = {{2, 1}, {1, 3}};
  bytes = WritePvxdSheetSettings(settings);
  const TaggedBytes clefs = FieldBytes(bytes, 8);
  EXPECT_EQ(clefs.size(), 6u + 48u);
  // Byte 10 is the first entry's first field, after the header and the entry length. It holds 2,
  // so entries keep the order given and are not sorted by their first number.
  EXPECT_EQ(TaggedBytes(clefs.begin() + 10, clefs.begin() + 20), Hex("00 01 00 00 00 04 00 00 00 02"));
  EXPECT_EQ(Tags(bytes), (std::vector<int>{1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14}));
  // A second write must give the same bytes, so writing may not change the settings.
  EXPECT_EQ(WritePvxdSheetSettings(settings), bytes);
}
