// The MIDI file layer: exact bytes written, reading back, the tempo map, note pairing, and
// damaged or hostile files that must give a reason and never crash or allocate wildly.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "formats/midifile/MidiFile.h"
#include "formats/midifile/MidiFileReader.h"
#include "tests/formats/MidiTestHelpers.h"

using midifile::MidiFile;
using miditest::FromHex;
using miditest::Hex;

namespace {

// Holds the chunk tag "MThd" and the fixed length 6. Each test appends the six bytes that follow:
// format, track count and division, two bytes each. The trailing space lets more hex be joined on
// directly.
const char* kHeader = "4D 54 68 64 00 00 00 06 ";

// A file of the kind the export writes: conductor track and one note track, added unsorted.
MidiFile SmallFile() {
  MidiFile f;
  f.SetTicksPerQuarterNote(24);
  f.AddTimeSignature(0, 0, 3, 8);
  f.AddTempo(0, 0, 120.0);
  // A new MidiFile already has track 0, which serves as the conductor track here, so this returns
  // index 1.
  const int track = f.AddTrack();
  f.AddNoteOn(track, 24, 0, 60, 100);
  f.AddNoteOff(track, 48, 0, 60, 0);
  f.AddProgramChange(track, 0, 0, 0);
  f.AddInstrumentName(track, 0, "Piano");
  f.AddNoteOn(track, 48, 0, 62, 90);
  f.AddNoteOff(track, 300, 0, 62, 0);
  // Delta times are differences between neighbouring events, so the tracks must be in tick order
  // before writing. At tick 0 the sort also puts the instrument name before the program change,
  // although it was added later.
  f.SortTracks();
  return f;
}

// The only two-byte delta is 81 7C: 1 * 128 + 124 = 252 ticks, from the note-on at 48 to the
// note-off at 300. The tempo bytes 07 A1 20 are 500000 microseconds per quarter, which is 120 per
// minute.
const char* kSmallFileHex =
    "4D 54 68 64 00 00 00 06 00 01 00 02 00 18 "
    "4D 54 72 6B 00 00 00 13 00 FF 58 04 03 03 18 08 00 FF 51 03 07 A1 20 00 FF 2F 00 "
    "4D 54 72 6B 00 00 00 21 00 FF 04 05 50 69 61 6E 6F 00 C0 00 18 90 3C 64 "
    "18 80 3C 00 00 90 3E 5A 81 7C 80 3E 00 00 FF 2F 00";

// Returns the file even when reading failed, so a test can look at the error text and at the
// events that were kept.
MidiFile ReadHex(const std::string& hex, bool* ok = nullptr) {
  MidiFile f;
  const bool result = f.ReadBytes(FromHex(hex));
  if (ok) *ok = result;
  return f;
}

std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

}  // namespace

TEST(MidiFile, WritesSortedTracksWithDeltaTimes) {
  const std::string bytes = SmallFile().ToBytes();
  EXPECT_EQ(Hex(bytes), kSmallFileHex);
  const QString path = miditest::WriteScratchFile("small.mid", bytes);
  // A second reader checks the same bytes, so a mistake shared by this writer and its own reader
  // would still show. The dump lists absolute ticks, not deltas.
  EXPECT_EQ(miditest::MidoDump(path),
            "type=1 ticks_per_beat=24 tracks=2\n"
            "track 0\n"
            "0 time_signature clocks_per_click=24 denominator=8 notated_32nd_notes_per_beat=8 numerator=3\n"
            "0 set_tempo tempo=500000\n"
            "0 end_of_track\n"
            "track 1\n"
            "0 instrument_name name=Piano\n"
            "0 program_change channel=0 program=0\n"
            "24 note_on channel=0 note=60 velocity=100\n"
            "48 note_off channel=0 note=60 velocity=0\n"
            "48 note_on channel=0 note=62 velocity=90\n"
            "300 note_off channel=0 note=62 velocity=0\n"
            "300 end_of_track\n");
}

TEST(MidiFile, EventFieldsKeepTheirLowBitsAndTempoStaysInThreeBytes) {
  MidiFile f;
  // The masks keep 4 bits of the channel and 7 of the others: 17 becomes 1 (status 91), 200
  // becomes 72 (48 hex) and 300 becomes 44 (2C hex).
  f.AddNoteOn(0, -5, 17, 200, 300);  // tick clamps to 0; channel, key, velocity masked
  f.AddTempo(0, 0, 1.0);             // 60 s per quarter does not fit: largest value
  f.AddTempo(0, 0, 1e12);            // rounds to 0 microseconds: smallest value
  // The format stores the denominator as a power of two, so 6 becomes 4 and is written as 02.
  f.AddTimeSignature(0, 0, 6, 6);    // not a power of two: rounded down
  // Skips the 14-byte header chunk and the 8 bytes of track tag and length; each byte takes three
  // characters in the hex text.
  EXPECT_EQ(Hex(f.ToBytes()).substr(14 * 3 + 8 * 3),
            "00 91 48 2C 00 FF 51 03 FF FF FF 00 FF 51 03 00 00 01 00 FF 58 04 06 02 18 08 "
            "00 FF 2F 00");
  EXPECT_THROW(f.AddNoteOn(3, 0, 0, 60, 1), std::out_of_range);
}

TEST(MidiFile, ReadsBackWhatItWroteWithSecondsAndPairs) {
  bool ok = false;
  MidiFile f = ReadHex(kSmallFileHex, &ok);
  ASSERT_TRUE(ok) << f.ErrorText();
  EXPECT_EQ(f.TicksPerQuarterNote(), 24);
  ASSERT_EQ(f.TrackCount(), 2);
  // Writing again must not add a second end of track, since the one that was read is already among
  // the events.
  EXPECT_EQ(Hex(f.ToBytes()), kSmallFileHex);
  f.DoTimeAnalysis();
  EXPECT_EQ(f.LinkNotePairs(), 2);
  ASSERT_EQ(f.EventCount(1), 7);  // the end of track is kept as an event
  EXPECT_TRUE(f.Event(1, 2).IsNoteOn());
  EXPECT_DOUBLE_EQ(f.Event(1, 2).seconds, 0.5);
  EXPECT_DOUBLE_EQ(f.DurationSeconds(1, 2), 0.5);
  // At 24 ticks per quarter and 0.5 s per quarter there are 48 ticks in a second, so this note
  // lasts 252 / 48 = 5.25 s.
  EXPECT_DOUBLE_EQ(f.DurationSeconds(1, 4), (300 - 48) / 48.0);
}

TEST(MidiFile, RunningStatusAndTempoChangesOfAnyTrackApplyToAllTracks) {
  // Track 0: tempo 60 at tick 48. Track 1: note-ons at 0 and 96 under running status.
  const std::string hex = std::string(kHeader) +
                          "00 01 00 02 00 18 "
                          "4D 54 72 6B 00 00 00 0B 30 FF 51 03 0F 42 40 00 FF 2F 00 "
                          "4D 54 72 6B 00 00 00 0A 00 90 3C 64 60 3E 64 00 3C 00";
  bool ok = false;
  MidiFile f = ReadHex(hex, &ok);
  ASSERT_TRUE(ok) << f.ErrorText();
  f.DoTimeAnalysis();
  // Track 1 has no end-of-track event, yet the read succeeds and adds none to the count.
  ASSERT_EQ(f.EventCount(1), 3);
  // The second note-on has no status byte in the file; the stored event has it filled in, so each
  // event can be understood alone.
  EXPECT_EQ(Hex(std::string(f.Event(1, 1).bytes.begin(), f.Event(1, 1).bytes.end())), "90 3E 64");
  EXPECT_DOUBLE_EQ(f.Event(1, 1).seconds, 1.0 + 2.0);  // 48 ticks at 120, then 48 at 60
  EXPECT_TRUE(f.Event(1, 2).IsNoteOff());
}

TEST(MidiFile, PairsNotesLastInFirstOutWithinATrackOnly) {
  MidiFile f;
  // Track 1 has to exist before the note-off below is added to it, because adding to an unknown
  // track throws.
  f.AddTrack();
  f.AddNoteOn(0, 0, 0, 60, 100);   // 0: closed by 3 (second off)
  f.AddNoteOn(0, 10, 0, 60, 100);  // 1: closed by 2 (first off)
  f.AddNoteOff(0, 20, 0, 60, 0);   // 2
  f.AddNoteOn(0, 25, 0, 60, 0);    // 3: velocity 0 is a note-off
  f.AddNoteOn(0, 30, 1, 62, 100);  // 4: its off is on another channel
  f.AddNoteOff(0, 40, 2, 62, 0);   // 5
  f.AddNoteOn(0, 50, 0, 64, 100);  // 6: its off is in track 1
  f.AddNoteOff(1, 60, 0, 64, 0);
  EXPECT_EQ(f.LinkNotePairs(), 2);
  // Links are event indexes within the same track, and -1 means no partner. The events were added
  // in tick order, so the indexes match the numbers in the comments above.
  EXPECT_EQ(f.Event(0, 0).linked, 3);
  EXPECT_EQ(f.Event(0, 1).linked, 2);
  EXPECT_EQ(f.Event(0, 4).linked, -1);
  EXPECT_EQ(f.Event(0, 6).linked, -1);
  EXPECT_FALSE(f.Event(0, 3).IsNoteOn());
}

TEST(MidiFile, DamagedFilesGiveAReasonAndKeepWhatCameBefore) {
  const std::string track_ok = "4D 54 72 6B 00 00 00 04 00 90 3C 64 ";
  struct Case {
    const char* name;
    std::string hex;
    const char* reason;
    int events_kept;  // in the first track
  };
  // In the "time beyond int32" case each delta is 268435455 ticks. Eight of them reach 2147483640,
  // just under the int32 limit of 2147483647, and the ninth would pass it, so eight events are
  // kept.
  const std::vector<Case> cases = {
      {"empty", "", "no Standard MIDI File header", 0},
      {"not MIDI", "52 49 46 46 00 00 00 06 00 00 00 01 00 60", "no Standard MIDI File header", 0},
      {"header length", "4D 54 68 64 00 00 00 07 00 00 00 01 00 60 00", "header length of 7", 0},
      {"format 2", std::string(kHeader) + "00 02 00 01 00 60", "format 2", 0},
      {"format 0, two tracks", std::string(kHeader) + "00 00 00 02 00 60", "format 0 with 2", 0},
      {"zero division", std::string(kHeader) + "00 00 00 01 00 00", "zero ticks", 0},
      {"missing track", std::string(kHeader) + "00 01 00 02 00 60 " + track_ok,
       "announces 2 tracks", 1},
      {"chunk longer than the file", std::string(kHeader) + "00 00 00 01 00 60 4D 54 72 6B FF FF FF FF 00 90 3C 64 00 90",
       "cut off", 1},
      {"cut-off message", std::string(kHeader) + "00 00 00 01 00 60 4D 54 72 6B 00 00 00 06 00 90 3C 64 00 90",
       "cut-off channel message", 1},
      {"data without status", std::string(kHeader) + "00 00 00 01 00 60 4D 54 72 6B 00 00 00 03 00 3C 64",
       "without a status", 0},
      {"five-byte delta", std::string(kHeader) + "00 00 00 01 00 60 4D 54 72 6B 00 00 00 08 81 81 81 81 01 90 3C 64",
       "delta time", 0},
      {"meta longer than track", std::string(kHeader) + "00 00 00 01 00 60 4D 54 72 6B 00 00 00 05 00 FF 01 7F 41",
       "longer than its track", 0},
      {"time beyond int32", std::string(kHeader) + "00 00 00 01 00 60 4D 54 72 6B 00 00 00 37 "
       "FF FF FF 7F 90 3C 64" + Repeat(" FF FF FF 7F 3C 00", 8),
       "largest tick", 8},
      {"status inside message", std::string(kHeader) + "00 00 00 01 00 60 4D 54 72 6B 00 00 00 04 00 90 90 64",
       "status byte inside", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = true;
    MidiFile f = ReadHex(c.hex, &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(f.ErrorText().find(c.reason), std::string::npos) << f.ErrorText();
    // Even a rejected header leaves one track, which the event count below relies on.
    ASSERT_GE(f.TrackCount(), 1);
    EXPECT_EQ(f.EventCount(0), c.events_kept);
  }
}

TEST(MidiFile, MissingFileGivesOneEmptyTrack) {
  MidiFile f;
  EXPECT_FALSE(f.Read("/nonexistent/partivox/none.mid"));
  EXPECT_EQ(f.TrackCount(), 1);
  EXPECT_EQ(f.EventCount(0), 0);
}

TEST(MidiFile, EndlessRunningStatusIsBoundedByItsTrack) {
  // 300000 running-status note-ons in one track: read in full, costing events, not more.
  std::vector<uint8_t> bytes = FromHex(std::string(kHeader) + "00 00 00 01 00 60 4D 54 72 6B");
  const uint32_t events = 300000;
  // The first event takes 4 bytes with its status and the others 3, so the length is 4 + 299999 *
  // 3 = 900001.
  const uint32_t length = 4 + (events - 1) * 3;
  // Chunk lengths are stored high byte first: 900001 becomes 00 0D BB A1.
  for (int i = 3; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(length >> (8 * i)));
  for (uint8_t b : {0x00, 0x90, 0x3C, 0x64}) bytes.push_back(b);
  for (uint32_t i = 1; i < events; ++i)
    for (uint8_t b : {0x00, 0x3C, 0x64}) bytes.push_back(b);
  MidiFile f;
  ASSERT_TRUE(f.ReadBytes(bytes)) << f.ErrorText();
  EXPECT_EQ(f.EventCount(0), static_cast<int>(events));
}

// Every truncation and single-byte corruption of a file with every kind of event: the reader
// must stop cleanly, and the later steps must cope with whatever it kept.
TEST(MidiFile, SurvivesEveryTruncationAndByteCorruption) {
  MidiFile source = SmallFile();
  // The second byte, 03, is the length the file format puts after F0; it counts the three bytes
  // that follow. Both added events lie after tick 300, so the track stays in order without another
  // sort.
  source.AddEvent(1, 310, {0xF0, 0x03, 0x7E, 0x7F, 0xF7});  // system exclusive
  source.AddEvent(1, 320, {0xB0, 0x40, 0x7F});              // controller
  const std::vector<uint8_t> good = FromHex(Hex(source.ToBytes()));
  auto exercise = [](const std::vector<uint8_t>& bytes) {
    MidiFile f;
    const bool ok = f.ReadBytes(bytes);
    // A changed byte can still leave a valid file, for example with another velocity, so success
    // is allowed; a failure must come with a reason.
    EXPECT_TRUE(ok || !f.ErrorText().empty());
    f.DoTimeAnalysis();
    f.LinkNotePairs();
    // Asks for the duration of each event, including those that are not notes or have no partner.
    for (int t = 0; t < f.TrackCount(); ++t)
      for (int e = 0; e < f.EventCount(t); ++e) (void)f.DurationSeconds(t, e);
    (void)f.ToBytes();
  };
  for (size_t n = 0; n < good.size(); ++n)
    exercise(std::vector<uint8_t>(good.begin(), good.begin() + n));
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (size_t i = 0; i < good.size(); ++i) {
    // 7F is the largest data byte and 80 the smallest with the high bit set, which marks a status
    // byte or a continued variable-length number. One random value per position is added to the
    // four fixed ones.
    for (int value : {0x00, 0x7F, 0x80, 0xFF, static_cast<int>(random() & 0xFF)}) {
      std::vector<uint8_t> bad = good;
      bad[i] = static_cast<uint8_t>(value);
      exercise(bad);
    }
  }
}
