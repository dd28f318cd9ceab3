// Project files edited into what no save writes: beat lists without downbeats and settings
// far outside their ranges. Each is refused or brought into range, and the writers that
// read them afterwards run.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>

#include <QFileInfo>

#include "formats/midi/MidiExport.h"
#include "formats/project/Pvxd.h"
#include "formats/sheet/SheetMusic.h"
#include "tests/formats/ProjectFixtures.h"

using namespace project_fixtures;

namespace {

Loaded LoadChanged(const std::function<void(PvxdRecord&)>& change) {
  PvxdRecord record;
  Pvxd().FillRecord(MakeFixtureJob(0.1), record);
  change(record);
  return LoadProjectBytes(WritePvxdRecord(record));
}

void SetAllBeatNumbers(PvxdRecord& r, int32_t number) {
  for (int32_t& n : r.beat_numbers) n = number;
}

// Both score writers on the loaded job; true when both wrote their file.
bool WriteScores(const std::shared_ptr<TranscriptionJob>& job, const QString& name) {
  job->output_paths[TranscriptionJob::kSlotMidi] = ScratchPath(name + ".mid");
  SheetMusic sheet(job);
  const bool xml = sheet.WriteMusicXml(ScratchPath(name + ".xml"));
  const bool midi = MidiExport(job, {});
  return xml && midi && QFileInfo(ScratchPath(name + ".mid")).size() > 0;
}

}  // namespace

TEST(HostileProject, BeatListsThatDoNotCountFromADownbeatAreRefused) {
  struct Case {
    const char* name;
    std::function<void(PvxdRecord&)> change;
  };
  const Case cases[] = {
      {"all 0", [](PvxdRecord& r) { SetAllBeatNumbers(r, 0); }},
      {"all negative", [](PvxdRecord& r) { SetAllBeatNumbers(r, -3); }},
      {"all huge", [](PvxdRecord& r) { SetAllBeatNumbers(r, 1000000000); }},
      {"first is not a downbeat", [](PvxdRecord& r) { r.beat_numbers.front() = 2; }},
      {"last is not a downbeat", [](PvxdRecord& r) { r.beat_numbers.back() = 2; }},
      {"a number skipped", [](PvxdRecord& r) { r.beat_numbers[2] = 4; }},
      {"a measure longer than any meter",
       [](PvxdRecord& r) {
         for (size_t i = 1; i + 1 < r.beat_numbers.size(); ++i) r.beat_numbers[i] = int32_t(i + 1);
         r.beat_numbers.back() = 1;
         r.beat_numbers.insert(r.beat_numbers.end() - 1, 63, 0);
         for (size_t i = 1; i + 1 < r.beat_numbers.size(); ++i) r.beat_numbers[i] = int32_t(i + 1);
       }},
      // Such times load as an empty canvas: the audio is a speck at the start of the list.
      {"last beat at 1e12 s",
       [](PvxdRecord& r) {
         r.beat_times.back() = 1e12;
         r.beat_times_float.back() = 1e12f;
       }},
      {"first beat at -1e12 s",
       [](PvxdRecord& r) {
         r.beat_times.front() = -1e12;
         r.beat_times_float.front() = -1e12f;
       }},
      {"every beat an hour late",
       [](PvxdRecord& r) {
         for (double& t : r.beat_times) t += 3600;
         for (float& t : r.beat_times_float) t += 3600;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded loaded = LoadChanged(c.change);
    ASSERT_FALSE(loaded.messages.empty());
    EXPECT_EQ(loaded.messages.back(), "PVXD_READ_INVALID_FORMAT");
    EXPECT_TRUE(loaded.job->cancelled);
    EXPECT_TRUE(loaded.job->beats.empty());
  }
  const Loaded intact = LoadChanged([](PvxdRecord&) {});
  EXPECT_FALSE(intact.job->cancelled);
  EXPECT_FALSE(intact.job->beats.empty());
  // The closing measure may end after the audio, as the beat completion leaves it.
  const Loaded closing = LoadChanged([](PvxdRecord& r) {
    const double step = r.beat_times.back() - r.beat_times[r.beat_times.size() - 2];
    r.beat_times.back() = std::max(r.beat_times.back(), r.stop_time) + step;
    r.beat_times_float.back() = float(r.beat_times.back());
  });
  EXPECT_FALSE(closing.job->cancelled) << (closing.messages.empty() ? "" : closing.messages.back());
}

// Beats close together with the closing downbeat far after them, as doubling the measures
// leaves a list whose last measure ran past the song's end: within ten seconds of the range
// they open, however short their measures; beyond it, or with no beat within the range, they
// are refused.
TEST(HostileProject, AClosingDownbeatWithinTenSecondsOfTheRangeOpensWhateverTheBeatSpacing) {
  struct Case {
    double first;    // seconds; the range is 0 to 0.1 s, the beats 0.1 s apart from here
    double closing;  // seconds
    bool opens;
  };
  for (const Case& c : {Case{0.0, 5.0, true}, Case{0.0, 10.0, true}, Case{0.0, 10.3, false},
                        Case{0.0, 60.0, false}, Case{2.0, 5.0, false}}) {
    SCOPED_TRACE(testing::Message() << c.first << " to " << c.closing);
    const Loaded loaded = LoadChanged([&c](PvxdRecord& r) {
      r.beat_numbers = {1, 2, 3, 4, 1, 2, 3, 4, 1};
      r.beat_times = {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, c.closing};
      for (size_t i = 0; i + 1 < r.beat_times.size(); ++i) r.beat_times[i] += c.first;
      r.beat_times_float.assign(r.beat_times.begin(), r.beat_times.end());
      for (auto* values :
           {&r.beat_time_signature_tops, &r.beat_time_signature_bottoms, &r.beat_tempos}) {
        values->resize(r.beat_times.size(), 0);
      }
      r.beat_keys.resize(r.beat_times.size(), Beat::kKeyUnchanged);
    });
    EXPECT_EQ(loaded.job->cancelled, !c.opens)
        << (loaded.messages.empty() ? "" : loaded.messages.back());
    EXPECT_EQ(loaded.job->beats.size(), c.opens ? 9u : 0u);
  }
}

TEST(HostileProject, MeasureLookupsBeforeTheFirstDownbeatStayInTheMeasureList) {
  // A list being built (or one no loader would take) may hold beats before any downbeat.
  Loaded loaded = LoadChanged([](PvxdRecord&) {});
  std::shared_ptr<TranscriptionJob> job = loaded.job;
  ASSERT_FALSE(job->beats.empty());
  job->beats.front().number = 2;
  job->beats_analyzer.UpdateMeasures();
  const BeatsAnalyzer& analyzer = job->beats_analyzer;
  EXPECT_EQ(analyzer.MeasureIndexOfBeat(&job->beats.front()), -1);
  EXPECT_EQ(analyzer.TimeSignatureOfBeat(&job->beats.front()), analyzer.measure_time_signatures_[0]);

  for (Beat& beat : job->beats) beat.number = 0;
  job->beats_analyzer.UpdateMeasures();
  EXPECT_EQ(analyzer.TimeSignatureOfBeat(&job->beats[1]), std::make_pair(0, 0));
  EXPECT_EQ(analyzer.KeySignatureOfBeat(&job->beats[1]), Beat::kKeyUnchanged);
  EXPECT_TRUE(WriteScores(job, "no_downbeat"));
}

TEST(HostileProject, SettingsBeyondTheirRangesAreClampedWhenRead) {
  const Loaded loaded = LoadChanged([](PvxdRecord& r) {
    PvxdSheetSettings& s = r.sheet_settings;
    s.octave_shift = INT_MIN;
    s.semitone_shift = INT_MAX;
    s.lowest_note_idx = -40;
    s.highest_note_idx = INT_MAX;
    s.treble_clef_start_key_idx = INT_MIN;
    s.smallest_notes_per_quarter = INT_MAX;
    s.tablature = true;
    s.string_keys = {INT_MIN, 40, INT_MAX};
    s.frets = INT_MAX;
    s.midi_program = -7;
    PvxdMidiSettings& m = r.midi_settings;
    m.midi_octave_shift = INT_MAX;
    m.midi_semitone_shift = INT_MIN;
    m.midi_lowest_note_idx = INT_MIN;
    m.midi_highest_note_idx = 500;
    m.midi_instrument = INT_MAX;
    m.midi_tempo = -1;
    m.midi_constant_volume = INT_MAX;
    r.measure_display_offset = INT_MAX;
  });
  ASSERT_FALSE(loaded.job->cancelled);
  const ExportSettings& e = loaded.job->export_settings;
  EXPECT_EQ(e.octave_shift, -8);
  EXPECT_EQ(e.semitone_shift, 88);
  EXPECT_EQ(e.lowest_note_idx, 0);
  EXPECT_EQ(e.highest_note_idx, 87);
  EXPECT_EQ(e.treble_clef_start_key_idx, -1);
  EXPECT_EQ(e.smallest_notes_per_quarter, 64);
  EXPECT_EQ(e.string_keys, (std::vector<int32_t>{0, 40, 87}));
  EXPECT_EQ(e.frets, 36);
  EXPECT_EQ(e.midi_program, 1);
  EXPECT_EQ(e.midi_octave_shift, 8);
  EXPECT_EQ(e.midi_semitone_shift, -88);
  EXPECT_EQ(e.midi_lowest_note_idx, 0);
  EXPECT_EQ(e.midi_highest_note_idx, 87);
  EXPECT_EQ(e.midi_instrument, 127);
  EXPECT_EQ(e.midi_tempo, 0);
  EXPECT_EQ(e.midi_constant_volume, 127);
  // Measure numbers are this plus the measure's own, and must not overflow.
  EXPECT_EQ(loaded.job->measure_display_offset, 9999);
  EXPECT_EQ(LoadChanged([](PvxdRecord& r) { r.measure_display_offset = INT_MIN; })
                .job->measure_display_offset,
            -100 - 1 - (1 << 18));
  EXPECT_EQ(LoadChanged([](PvxdRecord& r) { r.measure_display_offset = -7; })
                .job->measure_display_offset,
            -7);
  EXPECT_TRUE(WriteScores(loaded.job, "extreme_settings"));
}
