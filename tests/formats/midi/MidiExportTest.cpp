// MIDI export: the bytes written for each tempo mode and track layout, each file read by an
// independent reader, and the guards against stored values that no table holds.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <sstream>

#include "formats/midi/MidiExport.h"
#include "formats/midi/MidiTimeBase.h"
#include "formats/midifile/MidiFile.h"
#include "model/job/TranscriptionJob.h"
#include "model/language/StringsProvider.h"
#include "tests/common/TestPaths.h"
#include "tests/formats/MidiTestHelpers.h"

namespace {

// Beats of 4/4 at 120 quarter notes per minute from first, count beats and a closing downbeat.
std::vector<Beat> FourFour(double first, int count) {
  std::vector<Beat> beats;
  for (int i = 0; i < count; ++i) beats.emplace_back(i % 4 + 1, first + 0.5 * i);
  beats.front() = Beat(1, first, 4, 4, 120);
  beats.emplace_back(1, first + 0.5 * count);
  return beats;
}

Note MakeNote(int key, double start, double stop, int volume = 100, int group = 1) {
  Note note(key, start, stop);
  note.volume = volume;
  note.group = group;
  return note;
}

std::shared_ptr<TranscriptionJob> MakeJob(const std::vector<Beat>& beats, int tempo_mode,
                                          const std::vector<Note>& notes) {
  auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  job->beats = beats;
  job->beats_analyzer.UpdateMeasures();
  job->export_settings.midi_tempo = tempo_mode;
  job->note_data.SetNotes({}, notes);
  return job;
}

struct Exported {
  bool ok = false;
  std::string hex;
  std::string mido;  // the independent reader's view
  std::vector<std::string> messages;
};

Exported Export(const std::shared_ptr<TranscriptionJob>& job, const QString& name) {
  const QString path = miditest::ScratchFolder() + "/" + name;
  QFile::remove(path);
  job->output_paths[TranscriptionJob::kSlotMidi] = path;
  Exported out;
  out.ok = MidiExport(job, [&](const std::string& text, bool) { out.messages.push_back(text); });
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    out.hex = miditest::Hex(bytes.toStdString());
    out.mido = miditest::MidoDump(path);
  }
  return out;
}

// 4/4 at 120 quarter notes per minute from tick 0, as mido shows it.
const char* kConductor44At120 =
    "0 time_signature clocks_per_click=24 denominator=4 notated_32nd_notes_per_beat=8 numerator=4\n"
    "0 set_tempo tempo=500000\n";

const char* kPianoTrackStart =
    "0 instrument_name name=Acoustic Grand Piano\n"
    "0 program_change channel=0 program=0\n";

}  // namespace

TEST(MidiExport, ConstantTempoCountsFromTheStartTime) {
  auto job = MakeJob(FourFour(0.0, 8), MIDI_TEMPO_CONSTANT,
                     {MakeNote(39, 1.0, 1.5), MakeNote(40, 1.1, 1.5, 80), MakeNote(41, 3.9, 0.0)});
  Exported out = Export(job, "constant.mid");
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.mido, std::string("type=1 ticks_per_beat=120 tracks=2\n"
                                   "track 0\n") +
                          kConductor44At120 + "0 end_of_track\ntrack 1\n" + kPianoTrackStart +
                          "240 note_on channel=0 note=60 velocity=100\n"
                          "264 note_on channel=0 note=61 velocity=80\n"  // recorded start 1.1 s
                          "360 note_off channel=0 note=60 velocity=0\n"
                          "360 note_off channel=0 note=61 velocity=0\n"
                          "936 note_on channel=0 note=62 velocity=100\n"  // open stop: end of song
                          "960 note_off channel=0 note=62 velocity=0\n"
                          "960 end_of_track\n");
  EXPECT_EQ(out.hex,
            "4D 54 68 64 00 00 00 06 00 01 00 02 00 78 "
            "4D 54 72 6B 00 00 00 13 00 FF 58 04 04 02 18 08 00 FF 51 03 07 A1 20 00 FF 2F 00 "
            "4D 54 72 6B 00 00 00 39 00 FF 04 14 41 63 6F 75 73 74 69 63 20 47 72 61 6E 64 20 "
            "50 69 61 6E 6F 00 C0 00 81 70 90 3C 64 18 90 3D 50 60 80 3C 00 00 80 3D 00 84 40 90 "
            "3E 64 18 80 3E 00 00 FF 2F 00");

  // Rounded timing takes the start from the grid (1.1 s lies nearest the step at 1.125 s);
  // a start time inside the song moves every tick back.
  job->export_settings.midi_use_rounded_timing = true;
  job->start_time = 0.5;
  out = Export(job, "constant_rounded.mid");
  EXPECT_NE(out.mido.find("150 note_on channel=0 note=61 velocity=80\n"), std::string::npos) << out.mido;
  EXPECT_NE(out.mido.find("120 note_on channel=0 note=60"), std::string::npos) << out.mido;
}

TEST(MidiExport, AutomaticTempoMapFollowsTheBeatsAndClampsTicksAfterThem) {
  // 24 ticks per quarter; beats 1.0 .. 3.0 s. A note after the last beat gets tick -1 and so
  // starts at tick 0.
  auto job = MakeJob(FourFour(1.0, 4), MIDI_TEMPO_AUTO,
                     {MakeNote(39, 1.25, 2.0), MakeNote(47, 3.2, 0.0)});
  const Exported out = Export(job, "auto.mid");
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.mido, std::string("type=1 ticks_per_beat=24 tracks=2\n"
                                   "track 0\n") + kConductor44At120 + std::string(
                                   "24 set_tempo tempo=500000\n"
                                   "48 set_tempo tempo=500000\n"
                                   "72 set_tempo tempo=500000\n"
                                   "96 set_tempo tempo=500000\n"
                                   "96 end_of_track\n"
                                   "track 1\n") +
                          kPianoTrackStart +
                          "0 note_on channel=0 note=68 velocity=100\n"
                          "12 note_on channel=0 note=60 velocity=100\n"
                          "48 note_off channel=0 note=60 velocity=0\n"
                          "96 note_off channel=0 note=68 velocity=0\n"
                          "96 end_of_track\n");
  EXPECT_EQ(out.hex,
            "4D 54 68 64 00 00 00 06 00 01 00 02 00 18 "
            "4D 54 72 6B 00 00 00 2F 00 FF 58 04 04 02 18 08 00 FF 51 03 07 A1 20 18 FF 51 03 07 "
            "A1 20 18 FF 51 03 07 A1 20 18 FF 51 03 07 A1 20 18 FF 51 03 07 A1 20 00 FF 2F 00 "
            "4D 54 72 6B 00 00 00 2F 00 FF 04 14 41 63 6F 75 73 74 69 63 20 47 72 61 6E 64 20 "
            "50 69 61 6E 6F 00 C0 00 00 90 44 64 0C 90 3C 64 24 80 3C 00 30 80 44 00 00 FF 2F 00");
}

TEST(MidiExport, StartInsideABeatPutsTheStartTimeAtTickZero) {
  // 24 ticks per quarter; beats 10.0, 10.5, 11.0 s; the song starts at 10.25 s, half a beat in.
  // The half beat before the start lies before tick 0, in the map as on the grid. The file
  // opens with the 7/8 left of the bar, so that its next bar line is the downbeat at 12.0 s.
  std::vector<Beat> beats = {Beat(1, 10.0, 4, 4, 120), Beat(2, 10.5), Beat(3, 11.0), Beat(4, 11.5),
                             Beat(1, 12.0)};
  auto job = MakeJob(beats, MIDI_TEMPO_ANNOTATED, {MakeNote(39, 10.25, 10.75)});
  job->start_time = 10.25;
  Exported out = Export(job, "inside.mid");
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.mido, std::string("type=1 ticks_per_beat=24 tracks=2\n"
                                   "track 0\n"
                                   "0 time_signature clocks_per_click=24 denominator=8 notated_32nd_notes_per_beat=8 numerator=7\n"
                                   "0 set_tempo tempo=500000\n"
                                   "84 time_signature clocks_per_click=24 denominator=4 notated_32nd_notes_per_beat=8 numerator=4\n"
                                   "84 end_of_track\ntrack 1\n") + kPianoTrackStart +
                          "0 note_on channel=0 note=60 velocity=100\n"
                          "24 note_off channel=0 note=60 velocity=0\n"
                          "24 end_of_track\n");

  midifile::MidiFile file;
  NoteData notes(job.get());
  notes.SetNotes({}, job->note_data.NotesCopy());
  const MidiTimeBase base = MidiTimeBase::Build(*job, notes, file);
  EXPECT_EQ(base.beat_ticks, (std::map<double, int32_t>{{10.0, -12}, {10.5, 12}, {11.0, 36}, {11.5, 60}, {12.0, 84}}));
  EXPECT_EQ(base.start_offset, 12);

  job->export_settings.midi_use_rounded_timing = true;  // the grid point at 10.25 s is tick 0
  out = Export(job, "inside_rounded.mid");
  EXPECT_NE(out.mido.find("0 note_on channel=0 note=60 velocity=100\n24 note_off"), std::string::npos)
      << out.mido;
}

TEST(MidiExport, RecordedAndRoundedTimingAgreeOnGridNotesWhereverTheStartFalls) {
  const std::vector<Beat> beats = {Beat(1, 10.0, 4, 4, 120), Beat(2, 10.5), Beat(3, 11.0),
                                   Beat(4, 11.5), Beat(1, 12.0)};
  // A note on every grid step (an eighth of a second) from each start time on.
  const std::vector<double> starts = {10.0, 10.1, 10.25, 10.4};
  for (double start : starts) {
    SCOPED_TRACE("start time " + std::to_string(start));
    std::vector<Note> notes;
    for (int step = 1; step < 16; ++step) {
      const double t = 10.0 + step * 0.125;
      if (t >= start) notes.push_back(MakeNote(30 + step, t, t + 0.125));
    }
    auto job = MakeJob(beats, MIDI_TEMPO_AUTO, notes);
    job->start_time = start;
    NoteData copy(job.get());
    copy.SetNotes({}, job->note_data.NotesCopy());
    const std::vector<Note> placed = copy.NotesCopy();
    midifile::MidiFile recorded_file;
    const MidiTimeBase recorded = MidiTimeBase::Build(*job, copy, recorded_file);
    job->export_settings.midi_use_rounded_timing = true;
    midifile::MidiFile rounded_file;
    const MidiTimeBase rounded = MidiTimeBase::Build(*job, copy, rounded_file);
    for (const Note& note : placed) {
      EXPECT_EQ(recorded.StartTick(note), rounded.StartTick(note)) << note.start_time;
      // A tick is 1/48 s at 120 quarter notes per minute, counted from the start time. The part
      // of the start beat before the start is a whole number of 32nds (3 ticks), so that the
      // first bar has a time signature: up to half of one off.
      EXPECT_NEAR(recorded.StartTick(note), (note.start_time - start) * 48.0, 1.5 + 1e-9) << note.start_time;
    }
  }
}

// "tick numerator" of every time signature and "tick key" of every note-on, as mido reads them.
std::vector<std::string> BarsAndOnsets(const std::string& mido) {
  std::vector<std::string> out;
  std::istringstream lines(mido);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string tick, type;
    words >> tick >> type;
    const char* field = type == "time_signature" ? "numerator=" : type == "note_on" ? "note=" : nullptr;
    if (field == nullptr) continue;
    const size_t at = line.find(field);
    out.push_back(type.substr(0, 4) + " " + tick + " " +
                  line.substr(at + std::strlen(field), line.find(' ', at) - at - std::strlen(field)));
  }
  return out;
}

TEST(MidiExport, NotesBeforeTheFirstBeatGetAPickupBarInEveryTiming) {
  // First beat at 1.0 s, half a second per beat; two notes a beat apart before it.
  const std::vector<Note> notes = {MakeNote(39, 0.0, 0.5), MakeNote(40, 0.5, 1.0),
                                   MakeNote(41, 1.0, 1.5), MakeNote(42, 1.5, 2.0)};
  // A pickup bar of 2/4 and then the music's 4/4, 24 ticks per beat.
  const std::vector<std::string> beats_timing = {"time 0 2", "time 48 4", "note 0 60", "note 24 61",
                                                 "note 48 62", "note 72 63"};
  // Constant tempo counts 240 ticks per second from the start time and keeps one 4/4.
  const std::vector<std::string> constant_timing = {"time 0 4", "note 0 60", "note 120 61",
                                                    "note 240 62", "note 360 63"};
  struct Case {
    int tempo_mode;
    bool rounded;
  };
  for (const Case c : {Case{MIDI_TEMPO_ANNOTATED, false}, Case{MIDI_TEMPO_ANNOTATED, true},
                       Case{MIDI_TEMPO_AUTO, false}, Case{MIDI_TEMPO_AUTO, true},
                       Case{MIDI_TEMPO_CONSTANT, false}, Case{MIDI_TEMPO_CONSTANT, true}}) {
    SCOPED_TRACE("tempo mode " + std::to_string(c.tempo_mode) + (c.rounded ? ", rounded" : ""));
    auto job = MakeJob(FourFour(1.0, 8), c.tempo_mode, notes);
    job->export_settings.midi_use_rounded_timing = c.rounded;
    const Exported out = Export(job, "pickup.mid");
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(BarsAndOnsets(out.mido), c.tempo_mode == MIDI_TEMPO_CONSTANT ? constant_timing : beats_timing)
        << out.mido;
    EXPECT_EQ(job->beats.size(), 9u);  // the job keeps its own beats
  }

  // Six beats before a first beat at 3.0 s: a pickup bar of two beats, then a whole bar.
  auto job = MakeJob(FourFour(3.0, 4), MIDI_TEMPO_ANNOTATED, {MakeNote(39, 0.0, 0.5), MakeNote(40, 3.0, 3.5)});
  const Exported out = Export(job, "long_pickup.mid");
  EXPECT_EQ(BarsAndOnsets(out.mido),
            (std::vector<std::string>{"time 0 2", "time 48 4", "note 0 60", "note 144 61"}))
      << out.mido;
}

TEST(MidiExport, TimeSignatureChangeIsWrittenAtItsMeasure) {
  std::vector<Beat> beats = {Beat(1, 0.0, 4, 4, 120), Beat(2, 0.5), Beat(3, 1.0), Beat(4, 1.5),
                             Beat(1, 2.0, 3, 4),      Beat(2, 2.5), Beat(3, 3.0), Beat(1, 3.5)};
  auto job = MakeJob(beats, MIDI_TEMPO_ANNOTATED, {MakeNote(39, 2.0, 2.5)});
  const Exported out = Export(job, "three_four.mid");
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.mido, std::string("type=1 ticks_per_beat=24 tracks=2\n"
                                   "track 0\n") + kConductor44At120 + std::string(
                                   "96 time_signature clocks_per_click=24 denominator=4 notated_32nd_notes_per_beat=8 numerator=3\n"
                                   "96 end_of_track\n"
                                   "track 1\n") +
                          kPianoTrackStart +
                          "96 note_on channel=0 note=60 velocity=100\n"
                          "120 note_off channel=0 note=60 velocity=0\n"
                          "120 end_of_track\n");
  EXPECT_EQ(out.hex,
            "4D 54 68 64 00 00 00 06 00 01 00 02 00 18 "
            "4D 54 72 6B 00 00 00 1B 00 FF 58 04 04 02 18 08 00 FF 51 03 07 A1 20 60 FF 58 04 03 "
            "02 18 08 00 FF 2F 00 "
            "4D 54 72 6B 00 00 00 27 00 FF 04 14 41 63 6F 75 73 74 69 63 20 47 72 61 6E 64 20 "
            "50 69 61 6E 6F 00 C0 00 60 90 3C 64 18 80 3C 00 00 FF 2F 00");
}

TEST(MidiExport, NotesOfOneGroupGetTheirTrackAndEveryLowerTrackIsWritten) {
  auto job = MakeJob(FourFour(0.0, 4), MIDI_TEMPO_CONSTANT, {MakeNote(39, 0.5, 1.0, 100, 3)});
  job->export_settings.midi_instrument = 0;
  const Exported out = Export(job, "group3.mid");
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.mido, std::string("type=1 ticks_per_beat=120 tracks=4\n"
                                   "track 0\n") +
                          kConductor44At120 + "0 end_of_track\ntrack 1\n" + kPianoTrackStart + "0 end_of_track\ntrack 2\n" + kPianoTrackStart +
                          "0 end_of_track\ntrack 3\n" + kPianoTrackStart +
                          "120 note_on channel=0 note=60 velocity=100\n"
                          "240 note_off channel=0 note=60 velocity=0\n"
                          "240 end_of_track\n");
  const std::string piano_track = "00 FF 04 14 41 63 6F 75 73 74 69 63 20 47 72 61 6E 64 20 50 69 61 6E 6F 00 C0 00 ";
  EXPECT_EQ(out.hex,
            "4D 54 68 64 00 00 00 06 00 01 00 04 00 78 "
            "4D 54 72 6B 00 00 00 13 00 FF 58 04 04 02 18 08 00 FF 51 03 07 A1 20 00 FF 2F 00 "
            "4D 54 72 6B 00 00 00 1F " + piano_track + "00 FF 2F 00 "
            "4D 54 72 6B 00 00 00 1F " + piano_track + "00 FF 2F 00 "
            "4D 54 72 6B 00 00 00 27 " + piano_track + "78 90 3C 64 78 80 3C 00 00 FF 2F 00");
}

TEST(MidiExport, ConstantVolumeAndStoredValuesNoTableHolds) {
  // Group 0 shares track 0 with the conductor events; a negative group (never made by the
  // editor) lands there too instead of on a track that does not exist. A program beyond 127
  // is written, and named, by its low 7 bits. Velocity 0 would read as a note-off: 1 instead.
  auto job = MakeJob(FourFour(0.0, 4), MIDI_TEMPO_CONSTANT,
                     {MakeNote(39, 0.5, 1.0, 20, 0), MakeNote(40, 0.5, 1.0, 30, -2)});
  job->export_settings.midi_instrument = 130;
  job->export_settings.midi_use_constant_midi_volume = true;
  job->export_settings.midi_constant_volume = 90;
  Exported out = Export(job, "volume.mid");
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.mido, "type=1 ticks_per_beat=120 tracks=2\n"
                      "track 0\n"
                      "0 time_signature clocks_per_click=24 denominator=4 notated_32nd_notes_per_beat=8 numerator=4\n"
                      "0 set_tempo tempo=500000\n"
                      "120 note_on channel=0 note=60 velocity=90\n"
                      "120 note_on channel=0 note=61 velocity=90\n"
                      "240 note_off channel=0 note=60 velocity=0\n"
                      "240 note_off channel=0 note=61 velocity=0\n"
                      "240 end_of_track\n"
                      "track 1\n"
                      "0 instrument_name name=Electric Grand Piano\n"
                      "0 program_change channel=0 program=2\n"
                      "0 end_of_track\n");
  EXPECT_EQ(out.hex,
            "4D 54 68 64 00 00 00 06 00 01 00 02 00 78 "
            "4D 54 72 6B 00 00 00 23 00 FF 58 04 04 02 18 08 00 FF 51 03 07 A1 20 78 90 3C 5A 00 "
            "90 3D 5A 78 80 3C 00 00 80 3D 00 00 FF 2F 00 "
            "4D 54 72 6B 00 00 00 1F 00 FF 04 14 45 6C 65 63 74 72 69 63 20 47 72 61 6E 64 20 "
            "50 69 61 6E 6F 00 C0 02 00 FF 2F 00");

  job->export_settings.midi_constant_volume = 0;
  out = Export(job, "volume0.mid");
  EXPECT_NE(out.mido.find("120 note_on channel=0 note=60 velocity=1\n"), std::string::npos) << out.mido;
}

TEST(MidiExport, AFileThatCannotBeWrittenSendsTheWriteFailedText) {
  struct Texts : StringsProvider {
    std::shared_ptr<const partivox_strings::Strings> Snapshot() const override {
      auto texts = std::make_shared<partivox_strings::Strings>();
      texts->FILE_WRITE_FAILED = "The file could not be written: ";
      return texts;
    }
  } texts;
  auto job = std::make_shared<TranscriptionJob>(&texts, nullptr);
  // The parent "folder" is a file, so neither the folder nor the file can be made.
  const QString blocker = miditest::WriteScratchFile("blocker", "x");
  const QString path = blocker + "/out.mid";
  job->output_paths[TranscriptionJob::kSlotMidi] = path;
  std::vector<std::string> messages;
  EXPECT_FALSE(MidiExport(job, [&](const std::string& text, bool fatal) {
    EXPECT_FALSE(fatal);
    messages.push_back(text);
  }));
  EXPECT_EQ(messages, std::vector<std::string>{"The file could not be written: " + path.toStdString()});
  EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(MidiExport, MissingFoldersAreMadeAndAJobWithoutNotesStillHasANoteTrack) {
  auto job = MakeJob({}, MIDI_TEMPO_AUTO, {});
  const QString folder = miditest::ScratchFolder() + "/new";
  QDir(folder).removeRecursively();
  const QString path = folder + "/a/b/empty.mid";
  job->output_paths[TranscriptionJob::kSlotMidi] = path;
  ASSERT_TRUE(MidiExport(job, {}));
  EXPECT_EQ(miditest::MidoDump(path), std::string("type=1 ticks_per_beat=24 tracks=2\n"
                                                  "track 0\n"
                                                  "0 end_of_track\n"
                                                  "track 1\n") +
                                          kPianoTrackStart + "0 end_of_track\n");
}
