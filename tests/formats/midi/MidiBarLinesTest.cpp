// MIDI export: the bar lines of the written file, read back from its time-signature and tempo
// events, fall on the song's downbeats wherever the start time lies in a bar.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "formats/midi/MidiExport.h"
#include "formats/midi/MidiTimeBase.h"
#include "formats/midifile/MidiFile.h"
#include "model/job/TranscriptionJob.h"
#include "tests/formats/MidiTestHelpers.h"

namespace {

constexpr double kBeat = 0.5;  // 120 quarter notes per minute, in 4/4: 48 ticks per second
// Detected tempos keep the audio's times. Annotated ones count from a start time rounded to a
// bar unit (3 ticks) within the start beat: up to 1.5 ticks off, which a musician still hears
// as on the downbeat (a beat off is what was wrong).
constexpr double kAutoTolerance = 0.001;
constexpr double kAnnotatedTolerance = 1.5 / 48 + 1e-6;

// 4/4 beats from a downbeat at `first` to a closing downbeat `count` beats later.
std::vector<Beat> FourFour(double first, int count) {
  std::vector<Beat> beats;
  for (int i = 0; i < count; ++i) beats.emplace_back(i % 4 + 1, first + kBeat * i);
  beats.front() = Beat(1, first, 4, 4, 120);
  beats.emplace_back(1, first + kBeat * count);
  return beats;
}

struct WrittenFile {
  std::vector<int> bar_ticks;        // every bar line after tick 0, up to the end of the file
  std::vector<double> bar_seconds;   // the same, in seconds of the song
  std::vector<int> note_on_ticks;
  std::string error;
};

// The file's bar lines: each time signature starts a bar at its tick, and bars of its length
// follow until the next one; their times from the file's tempo map (120 before the first).
WrittenFile ReadBack(const QString& path, double start_time) {
  WrittenFile out;
  midifile::MidiFile file;
  if (!file.Read(path.toStdString())) {
    out.error = "unreadable: " + file.ErrorText();
    return out;
  }
  const int tpq = file.TicksPerQuarterNote();
  std::vector<std::pair<int, int>> signatures;  // tick, bar length in ticks
  std::vector<std::pair<int, double>> tempos;   // tick, seconds per tick
  int end = 0;
  for (int track = 0; track < file.TrackCount(); ++track)
    for (const midifile::MidiEvent& event : file.Track(track)) {
      end = std::max(end, int(event.tick));
      if (event.IsNoteOn()) out.note_on_ticks.push_back(event.tick);
      if (event.MetaType() == 0x58 && event.bytes.size() >= 5)
        signatures.emplace_back(event.tick, event.bytes[3] * 4 * tpq / (1 << event.bytes[4]));
      if (event.MetaType() == 0x51 && event.bytes.size() >= 6) {
        const int micros = (event.bytes[3] << 16) | (event.bytes[4] << 8) | event.bytes[5];
        tempos.emplace_back(event.tick, micros / 1e6 / tpq);
      }
    }
  const auto seconds_at = [&](int tick) {
    double seconds = 0.0, per_tick = 0.5 / tpq;
    int from = 0;
    for (const auto& [at, value] : tempos) {
      if (at > tick) break;
      seconds += (at - from) * per_tick;
      from = at;
      per_tick = value;
    }
    return start_time + seconds + (tick - from) * per_tick;
  };
  for (size_t i = 0; i < signatures.size(); ++i) {
    const int stop = i + 1 < signatures.size() ? signatures[i + 1].first : end;
    const int length = signatures[i].second;
    if (length <= 0) {
      out.error = "a time signature without length";
      return out;
    }
    for (int tick = signatures[i].first; tick <= stop; tick += length) {
      if (tick == 0 || (!out.bar_ticks.empty() && out.bar_ticks.back() == tick)) continue;
      if (tick == stop && i + 1 < signatures.size()) continue;  // the next signature's own bar
      out.bar_ticks.push_back(tick);
      out.bar_seconds.push_back(seconds_at(tick));
    }
  }
  return out;
}

}  // namespace

TEST(MidiBarLines, FallOnTheDownbeatsWhereverTheStartTimeLiesInABar) {
  struct Piece {
    const char* name;
    std::vector<Beat> beats;
    double start_time;
    std::vector<double> notes;  // a note on every downbeat after the start, and others
  };
  const std::vector<Piece> pieces = {
      // The beat list opens before the audio: its first downbeat at -1.3 s, so 0 s falls on
      // the third beat's second half.
      {"beats before 0 s", FourFour(-1.3, 20), 0.0, {0.05, 0.7, 1.2, 2.7, 4.7, 6.7}},
      // A section that starts half way through the third beat of a bar.
      {"start inside a bar", FourFour(10.0, 16), 11.25, {11.25, 12.0, 14.0, 16.0}},
      // Notes 0.72 s before a first beat at 0.74 s: the lead-in's first beat lies before 0 s.
      {"pickup before 0 s", FourFour(0.74, 16), 0.0, {0.02, 0.24, 0.74, 2.74, 4.74}},
      // A start on a downbeat needs no short bar.
      {"start on a downbeat", FourFour(1.0, 12), 3.0, {3.0, 5.0}},
      // Just after one: the start beat's part before the start rounds to no tick at all.
      {"start 30 ms after a downbeat", FourFour(10.0, 12), 10.03, {10.03, 12.0, 14.0}},
  };
  struct Timing {
    int tempo_mode;
    bool rounded;
  };
  const Timing timings[] = {{MIDI_TEMPO_ANNOTATED, false},
                            {MIDI_TEMPO_ANNOTATED, true},
                            {MIDI_TEMPO_AUTO, false},
                            {MIDI_TEMPO_AUTO, true}};
  for (const Piece& piece : pieces) {
    for (const Timing& timing : timings) {
      SCOPED_TRACE(std::string(piece.name) + ", tempo mode " + std::to_string(timing.tempo_mode) +
                   (timing.rounded ? ", rounded" : ""));
      auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
      job->beats = piece.beats;
      job->beats_analyzer.UpdateMeasures();
      job->start_time = piece.start_time;
      job->export_settings.midi_tempo = timing.tempo_mode;
      job->export_settings.midi_use_rounded_timing = timing.rounded;
      std::vector<Note> notes;
      for (size_t i = 0; i < piece.notes.size(); ++i)
        notes.emplace_back(int(30 + i), piece.notes[i], piece.notes[i] + 0.25);
      job->note_data.SetNotes({}, notes);
      const QString path = miditest::ScratchFolder() + "/bars.mid";
      QFile::remove(path);
      job->output_paths[TranscriptionJob::kSlotMidi] = path;
      ASSERT_TRUE(MidiExport(job, nullptr));

      const double tolerance = timing.tempo_mode == MIDI_TEMPO_AUTO ? kAutoTolerance : kAnnotatedTolerance;
      const WrittenFile file = ReadBack(path, piece.start_time);
      ASSERT_TRUE(file.error.empty()) << file.error;
      ASSERT_FALSE(file.bar_ticks.empty());
      // Every bar line lies on a downbeat, and every downbeat the file reaches has one.
      std::vector<double> downbeats;
      for (const Beat& beat : piece.beats)
        if (beat.number == 1 && beat.time > piece.start_time + tolerance &&
            beat.time <= file.bar_seconds.back() + tolerance)
          downbeats.push_back(beat.time);
      ASSERT_EQ(file.bar_seconds.size(), downbeats.size()) << ::testing::PrintToString(file.bar_seconds);
      for (size_t i = 0; i < downbeats.size(); ++i)
        EXPECT_NEAR(file.bar_seconds[i], downbeats[i], tolerance) << "bar line " << i;
      // A note on a downbeat starts on that bar line.
      for (double at : piece.notes) {
        for (size_t i = 0; i < downbeats.size(); ++i) {
          if (std::abs(at - downbeats[i]) > 1e-9) continue;
          EXPECT_NE(std::find(file.note_on_ticks.begin(), file.note_on_ticks.end(), file.bar_ticks[i]),
                    file.note_on_ticks.end())
              << "the note at " << at << " s is off the bar line at tick " << file.bar_ticks[i];
        }
      }
    }
  }
}
