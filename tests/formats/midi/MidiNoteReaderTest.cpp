// Reading a MIDI file's notes into a job: pairing, the shift to 0.1 s, which events count, the
// job's range, track order, tempo changes, and files that are missing, empty or damaged.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

#include "formats/midi/MidiNoteReader.h"
#include "formats/midifile/MidiFile.h"
#include "model/job/TranscriptionJob.h"
#include "tests/formats/MidiTestHelpers.h"

using midifile::MidiFile;

namespace {

constexpr int kTicksPerSecond = 240;  // 120 ticks per quarter at the default 120 per minute

int Ticks(double seconds) { return static_cast<int>(seconds * kTicksPerSecond + 0.5); }

struct ReadResult {
  MidiNotesRead read;
  std::vector<Note> notes;
  size_t candidates = 0;
};

ReadResult ReadFile(const std::string& bytes, const std::function<void(TranscriptionJob&)>& setup = {}) {
  auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  job->note_data.SetNotes({Note(3, 1.0)}, {Note(4, 1.0)});  // replaced by the import
  job->input_filename = miditest::WriteScratchFile("read.mid", bytes);
  if (setup) setup(*job);
  ReadResult out;
  out.read = ReadMidiNotes(*job);
  out.notes = job->note_data.NotesCopy();
  out.candidates = job->note_data.CandidatesCopy().size();
  return out;
}

// (key index, start, stop) of each note.
std::vector<std::tuple<int, double, double>> Summary(const std::vector<Note>& notes) {
  std::vector<std::tuple<int, double, double>> out;
  for (const Note& n : notes) out.emplace_back(n.key, std::round(n.start_time * 1e6) / 1e6, std::round(n.stop_time * 1e6) / 1e6);
  return out;
}

}  // namespace

TEST(MidiNoteReader, OneNoteBecomesAGroupOneNoteAtTheLead) {
  MidiFile f;
  f.AddNoteOn(0, 0, 0, 60, 100);
  f.AddNoteOff(0, Ticks(0.5), 0, 60, 64);
  const ReadResult r = ReadFile(f.ToBytes());
  ASSERT_EQ(r.notes.size(), 1u);
  const Note& n = r.notes[0];
  EXPECT_EQ(n.key, 39);
  EXPECT_DOUBLE_EQ(n.start_time, 0.1);
  EXPECT_DOUBLE_EQ(n.stop_time, 0.6);
  EXPECT_EQ(n.volume, 100);
  EXPECT_EQ(n.group, 1);
  EXPECT_EQ(n.probability, 0.0f);
  EXPECT_DOUBLE_EQ(n.start.time, 0.1);
  EXPECT_EQ(n.start.fine_index, 1);
  EXPECT_DOUBLE_EQ(n.stop.time, 0.6);
  EXPECT_EQ(n.stop.fine_index, 2);
  EXPECT_EQ(r.candidates, 0u);
  EXPECT_DOUBLE_EQ(r.read.time_shift, 0.1);
  EXPECT_DOUBLE_EQ(r.read.latest_stop, 0.5);
}

TEST(MidiNoteReader, PairsChannelsKeysAndTheShift) {
  MidiFile f;
  f.AddTrack();
  // Track 0: first note at 5.0 s; LIFO pairs of key 64; an unpaired note; velocity 0 closes.
  f.AddNoteOn(0, Ticks(5.0), 0, 64, 90);   // closed by the second off, at 7.0
  f.AddNoteOn(0, Ticks(5.5), 0, 64, 91);   // closed by the first off, at 6.0
  f.AddNoteOff(0, Ticks(6.0), 0, 64, 0);
  f.AddNoteOn(0, Ticks(7.0), 0, 64, 0);    // velocity 0: a note-off, never a note
  f.AddNoteOn(0, Ticks(8.0), 3, 21, 50);   // lowest key, another channel, never closed
  f.AddNoteOn(0, Ticks(8.0), 0, 108, 50);  // highest key
  f.AddNoteOff(0, Ticks(8.5), 0, 108, 0);
  f.AddNoteOn(0, Ticks(1.0), 9, 60, 100);  // percussion channel
  f.AddNoteOn(0, Ticks(1.0), 0, 20, 100);  // below the piano
  f.AddNoteOn(0, Ticks(1.0), 0, 109, 100); // above the piano
  f.AddNoteOff(0, Ticks(20.0), 0, 109, 0);
  // Track 1: its note-on comes first in time but stands after track 0's notes; the note-off
  // of key 72 in track 0 does not close it.
  f.AddNoteOn(1, Ticks(5.0), 0, 72, 80);
  f.AddNoteOff(0, Ticks(9.0), 0, 72, 0);
  f.SortTracks();
  const ReadResult r = ReadFile(f.ToBytes());
  EXPECT_EQ(Summary(r.notes), (std::vector<std::tuple<int, double, double>>{
                                  {43, 0.1, 2.1}, {43, 0.6, 1.1}, {0, 3.1, 3.1}, {87, 3.1, 3.6}, {51, 0.1, 0.1}}));
  EXPECT_DOUBLE_EQ(r.read.time_shift, 0.1 - 5.0);
  EXPECT_DOUBLE_EQ(r.read.latest_stop, 8.5);
  for (const Note& n : r.notes) EXPECT_EQ(n.group, 1);
}

TEST(MidiNoteReader, TheRangeKeepsNotesOnTheShiftedTimelineAfterTheyCounted) {
  MidiFile f;
  for (double start : {0.0, 9.9, 19.9, 25.0}) {  // shifted: 0.1, 10.0, 20.0, 25.1
    f.AddNoteOn(0, Ticks(start), 0, 60, 100);
    f.AddNoteOff(0, Ticks(start + 0.5), 0, 60, 0);
  }
  f.SortTracks();
  struct Case {
    const char* name;
    bool whole_song;
    double start, stop;
    std::vector<double> kept;
  };
  const std::vector<Case> cases = {
      {"range", false, 10.0, 20.0, {10.0}},
      {"empty range", false, 20.0, 10.0, {}},
      {"whole song", true, 50.0, 40.0, {0.1, 10.0, 20.0, 25.1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult r = ReadFile(f.ToBytes(), [&](TranscriptionJob& job) {
      job.whole_song = c.whole_song;
      job.start_time = c.start;
      job.stop_time = c.stop;
    });
    std::vector<double> starts;
    for (const Note& n : r.notes) starts.push_back(std::round(n.start_time * 1e6) / 1e6);
    EXPECT_EQ(starts, c.kept);
    EXPECT_DOUBLE_EQ(r.read.latest_stop, 25.5);
  }
}

TEST(MidiNoteReader, ATempoChangeInOneTrackRetimesEveryTrack) {
  MidiFile f;
  f.AddTrack();
  f.AddTempo(0, 240, 60.0);  // from tick 240 (1.0 s) a tick lasts 1/120 s
  f.AddNoteOn(1, 0, 0, 60, 100);
  f.AddNoteOn(1, 480, 0, 62, 100);  // 1.0 s + 240 ticks at 1/120 s = 3.0 s
  const ReadResult r = ReadFile(f.ToBytes());
  EXPECT_EQ(Summary(r.notes), (std::vector<std::tuple<int, double, double>>{{39, 0.1, 0.1}, {41, 3.1, 3.1}}));
}

TEST(MidiNoteReader, MissingEmptyAndDamagedFilesGiveWhatCouldBeRead) {
  const ReadResult empty = ReadFile("");
  EXPECT_TRUE(empty.notes.empty());
  EXPECT_EQ(empty.candidates, 0u);
  EXPECT_DOUBLE_EQ(empty.read.time_shift, 0.1);
  EXPECT_DOUBLE_EQ(empty.read.latest_stop, 0.0);
  EXPECT_FALSE(empty.read.file_read_whole);

  const ReadResult missing = ReadFile("", [](TranscriptionJob& job) { job.input_filename = "/nonexistent/x.mid"; });
  EXPECT_TRUE(missing.notes.empty());
  EXPECT_DOUBLE_EQ(missing.read.time_shift, 0.1);

  MidiFile f;
  f.AddNoteOn(0, 0, 0, 60, 100);
  f.AddNoteOff(0, Ticks(1.0), 0, 60, 0);
  f.AddNoteOn(0, Ticks(2.0), 0, 62, 100);
  const std::string bytes = f.ToBytes();
  const ReadResult cut = ReadFile(bytes.substr(0, bytes.size() - 6));  // inside the last note-on
  EXPECT_FALSE(cut.read.file_read_whole);
  EXPECT_EQ(Summary(cut.notes), (std::vector<std::tuple<int, double, double>>{{39, 0.1, 1.1}}));
}
