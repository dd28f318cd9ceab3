// What the start reads of a song before its job is made, for the early memory checks: a
// project's leading fields, a MIDI file's last event by its tempo map; what it cannot read
// leaves the song's length unknown.
#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

#include "app/start/CommandLine.h"
#include "app/start/StartSong.h"
#include "formats/midifile/MidiFile.h"
#include "formats/midifile/MidiFileReader.h"
#include "formats/project/PvxdRecord.h"

namespace {

// A project of 60 s of stereo audio at 44100 Hz, of which 1.5 .. 31.5 s is taken, its audio
// stream longer than the part of the file the start reads.
PvxdRecord Project() {
  PvxdRecord r;
  r.version = 9;
  r.created_version = "4.16.0";
  r.source_path = "/home/ana/song.flac";
  r.title = "Song";
  r.start_time = 1.5;
  r.stop_time = 31.5;
  r.sample_rate = 44100;
  r.channel_count = 2;
  r.frame_count = 60 * 44100;
  r.audio_bytes.assign(100 * 1024, 0x4F);
  return r;
}

std::string ProjectFile(const PvxdRecord& record) {
  const TaggedBytes bytes = WritePvxdRecord(record);
  return std::string(bytes.begin(), bytes.end());
}

template <typename Change>
std::string ProjectFileWith(Change change) {
  PvxdRecord record = Project();
  change(record);
  return ProjectFile(record);
}

// Format 1: the tempo map in the first track, 480 ticks a quarter, the notes in the second.
midifile::MidiFile TwoTracks() {
  midifile::MidiFile file;
  file.SetTicksPerQuarterNote(480);
  file.AddTrack();
  return file;
}

// 60 quarters a minute for 10 s, 30 after it: the note ending at tick 7200 ends at 20 s.
std::string TempoChanges() {
  midifile::MidiFile file = TwoTracks();
  file.AddTempo(0, 0, 60);
  file.AddTempo(0, 4800, 30);
  file.AddNoteOn(1, 0, 0, 60, 80);
  file.AddNoteOff(1, 7200, 0, 60, 0);
  file.SortTracks();
  return file.ToBytes();
}

// Tempos at one tick in both tracks: the later track's holds, 120 a minute (5 s to tick 4800).
std::string TemposAtOneTick() {
  midifile::MidiFile file = TwoTracks();
  file.AddTempo(0, 0, 30);
  file.AddTempo(1, 0, 120);
  file.AddNoteOn(1, 0, 0, 60, 80);
  file.AddNoteOff(1, 4800, 0, 60, 0);
  file.SortTracks();
  return file.ToBytes();
}

// Time-code division: 25 frames of 40 ticks a second, a note ending at tick 3000 (3 s).
std::string TimeCode() {
  const std::string header("MThd\x00\x00\x00\x06\x00\x00\x00\x01\xE7\x28", 14);
  const std::string track("\x00\x90\x3C\x50\x97\x38\x80\x3C\x00\x00\xFF\x2F\x00", 13);
  return header + "MTrk" + std::string("\x00\x00\x00", 3) + char(track.size()) + track;
}

}  // namespace

TEST(StartSongTest, ALengthIsReadFromTheHeaderOrLeftUnknown) {
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    double seconds;  // -1: unknown
    double whole_seconds;
    double sample_rate;
    int channels;
  };
  const std::string tempo_changes = TempoChanges();
  const std::string project = ProjectFile(Project());
  // A MIDI file's render spans its notes and 0.1 s before and after them.
  const Case cases[] = {
      {"a project", "p.pvxd", project, 30.0, 60.0, 44100, 2},
      {"a project at 8000 Hz mono, the whole song",
       "p.pvxd",
       ProjectFileWith([](PvxdRecord& r) {
         r.sample_rate = 8000;
         r.channel_count = 1;
         r.frame_count = 8000 * 90;
         r.start_time = 0;
         r.stop_time = 90;
       }),
       90.0, 90.0, 8000, 1},
      {"a project cut inside its leading fields", "p.pvxd", project.substr(0, 60), -1, -1, 0, 0},
      {"a project whose title fills the part read", "p.pvxd",
       ProjectFileWith([](PvxdRecord& r) { r.title.assign(70 * 1024, 'a'); }), -1, -1, 0, 0},
      {"a project of no rate", "p.pvxd", ProjectFileWith([](PvxdRecord& r) { r.sample_rate = 0; }),
       -1, -1, 0, 0},
      {"a project whose range ends before it starts", "p.pvxd",
       ProjectFileWith([](PvxdRecord& r) { r.stop_time = 1.0; }), -1, -1, 0, 0},
      {"a project of a newer version", "p.pvxd",
       ProjectFileWith([](PvxdRecord& r) { r.version = 10; }), -1, -1, 0, 0},
      {"a project's bytes in a MIDI file", "p.mid", project, -1, -1, 0, 0},
      {"MIDI with tempo changes", "t.mid", tempo_changes, 20.2, -1, 0, 0},
      {"MIDI with tempos at one tick", "t.mid", TemposAtOneTick(), 5.2, -1, 0, 0},
      {"MIDI in time code", "t.mid", TimeCode(), 3.2, -1, 0, 0},
      {"MIDI cut inside its last track", "t.mid", tempo_changes.substr(0, tempo_changes.size() - 6),
       -1, -1, 0, 0},
      {"MIDI cut inside its header", "t.mid", tempo_changes.substr(0, 10), -1, -1, 0, 0},
      {"MIDI announcing a track it lacks", "t.mid",
       tempo_changes.substr(0, 11) + char(3) + tempo_changes.substr(12), -1, -1, 0, 0},
      {"MIDI with a delta time of five bytes", "t.mid",
       TimeCode().replace(22, 5, std::string("\x80\x80\x80\x80\x00", 5)), -1, -1, 0, 0},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.path() + "/" + c.file;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(c.bytes.data(), qint64(c.bytes.size())), qint64(c.bytes.size()));
    file.close();
    for (const QStringList& options : {QStringList{}, QStringList{"-s", "2000", "-e", "4000"}}) {
      QCommandLineParser parser;
      DeclareCommandLine(parser);
      ASSERT_TRUE(parser.parse(QStringList{"partivox", "-a", path, "-x", "o.xml"} + options));
      const StartSong song = StartSongOf(parser);
      EXPECT_TRUE(song.opened);
      // A section leaves a project's range and a MIDI file's render as they are.
      EXPECT_NEAR(song.seconds, c.seconds, 1e-9);
      EXPECT_NEAR(song.whole_seconds, c.whole_seconds, 1e-9);
      EXPECT_EQ(song.sample_rate, c.sample_rate);
      EXPECT_EQ(song.channels, c.channels);
      EXPECT_EQ(song.stored_audio, QString(c.file).endsWith(".pvxd") && c.whole_seconds >= 0);
    }
  }
}

// The length the start reads of a MIDI file is the one the import renders it by.
TEST(StartSongTest, AMidiFileLastsAsItsTempoMapTimesItsLastEvent) {
  for (const std::string& bytes : {TempoChanges(), TemposAtOneTick(), TimeCode()}) {
    midifile::MidiFile file;
    ASSERT_TRUE(file.ReadBytes(std::vector<uint8_t>(bytes.begin(), bytes.end())));
    file.DoTimeAnalysis();
    double last = 0;
    for (int t = 0; t < file.TrackCount(); ++t)
      for (int e = 0; e < file.EventCount(t); ++e) last = std::max(last, file.Event(t, e).seconds);
    EXPECT_NEAR(midifile::MidiFileReader::LastEventSeconds(std::vector<uint8_t>(bytes.begin(), bytes.end())),
                last, 1e-9);
  }
}
