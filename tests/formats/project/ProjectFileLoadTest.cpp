// Loading project files of the current layout (versions 8 and 9).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "tests/formats/ProjectFixtures.h"
#include "engine/workers/SubnormalFlush.h"
#include "formats/project/Pvxd.h"
#include "model/beats/Beat.h"

using namespace project_fixtures;

namespace {

using Strings = std::vector<std::string>;

PvxdRecord FixtureRecord() {
  PvxdRecord record;
  Pvxd().FillRecord(MakeFixtureJob(0.1), record);
  return record;
}

Loaded LoadChanged(const std::function<void(PvxdRecord&)>& change) {
  PvxdRecord record = FixtureRecord();
  change(record);
  return LoadProjectBytes(WritePvxdRecord(record));
}

}  // namespace

TEST(ProjectFileLoad, VersionsOtherThanTheCurrentOneAreAnnounced) {
  Loaded newer = LoadChanged([](PvxdRecord& r) { r.version = 10; });
  EXPECT_EQ(newer.messages, Strings{"PVXD_READ_NEWER_VERSION"});
  EXPECT_TRUE(newer.job->cancelled);
  EXPECT_TRUE(newer.job->title.isEmpty());
  EXPECT_EQ(newer.file_version, 10);

  // Version 8 loads, but its export settings come from the preferences.
  Loaded older = LoadChanged([](PvxdRecord& r) { r.version = 8; });
  EXPECT_TRUE(older.messages.empty());  // a notice, not a problem
  EXPECT_EQ(older.notices, Strings{"PVXD_READ_OLDER_VERSION"});
  EXPECT_FALSE(older.job->cancelled);
  EXPECT_EQ(older.file_version, 8);
  EXPECT_EQ(older.job->export_settings.midi_program, 33);
  EXPECT_EQ(older.job->export_settings.smallest_notes_per_quarter, 2);
  EXPECT_EQ(older.job->note_data.SmallestNotesPerQuarter(), 8);
  EXPECT_EQ(older.job->note_data.NotesCopy().size(), 5u);
}

TEST(ProjectFileLoad, SettingsAndOptionalArraysTakeTheirFallbacks) {
  Loaded loaded = LoadChanged([](PvxdRecord& r) {
    r.sheet_settings.midi_program = 0;
    r.sheet_settings.clef_map = {{2, 1}, {2, 0}};
    r.note_absorbed_candidate.clear();
    r.note_triplet_indices.clear();
    r.note_groups.clear();
    r.note_locked.clear();
    r.spectrogram_bytes.clear();
    r.triplet_groups[0].note_indices.push_back(5);  // one past the note list
  });
  TranscriptionJob& job = *loaded.job;
  EXPECT_TRUE(loaded.messages.empty());
  EXPECT_EQ(job.export_settings.midi_program, 1);
  EXPECT_EQ(job.export_settings.staff_by_group, (std::map<int32_t, int32_t>{{2, 0}}));
  EXPECT_TRUE(job.compact_project);
  EXPECT_FALSE(job.spectrogram_ready);
  EXPECT_TRUE(job.gui_spectrograms.empty());
  const std::vector<Note> notes = job.note_data.NotesCopy();
  ASSERT_EQ(notes.size(), 5u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(notes[i].triplet_index, i);  // from the start times within the triplet
    EXPECT_NE(notes[i].triplet, nullptr);
  }
  EXPECT_EQ(notes[3].triplet, nullptr);
  EXPECT_FALSE(notes[3].absorbed_candidate);  // made by the user
  EXPECT_TRUE(notes[4].absorbed_candidate);   // detected
  EXPECT_EQ(notes[3].group, 1);
  EXPECT_FALSE(notes[3].locked);
}

TEST(ProjectFileLoad, BeatTimesFallBackToSinglePrecision) {
  Loaded loaded = LoadChanged([](PvxdRecord& r) {
    r.beat_times.clear();
    r.beat_times_float[1] = 0.6f;
  });
  ASSERT_EQ(loaded.job->beats.size(), 5u);
  EXPECT_DOUBLE_EQ(loaded.job->beats[1].time, double(0.6f));
}

TEST(ProjectFileLoad, DamagedFilesAreRejectedAsInvalid) {
  const std::vector<std::pair<const char*, std::function<void(PvxdRecord&)>>> cases = {
      {"spectrogram one byte short", [](PvxdRecord& r) { r.spectrogram_bytes.pop_back(); }},
      {"spectrogram axes of a huge size", [](PvxdRecord& r) { r.spectrogram_time_step = 1e-12; }},
      {"more frames than the audio holds", [](PvxdRecord& r) { r.frame_count += 1; }},
      {"no audio channels", [](PvxdRecord& r) { r.channel_count = 0; }},
      {"no sample rate", [](PvxdRecord& r) { r.sample_rate = 0; }},
      {"audio that does not decode", [](PvxdRecord& r) { r.audio_bytes.resize(100); }},
      {"note array shorter than the keys", [](PvxdRecord& r) { r.note_volumes.pop_back(); }},
      {"groups shorter than the keys", [](PvxdRecord& r) { r.note_groups.pop_back(); }},
      {"a key below the piano", [](PvxdRecord& r) { r.note_keys[0] = -1; }},
      {"a key above the piano", [](PvxdRecord& r) { r.note_keys[1] = 88; }},
      {"a key far above the piano", [](PvxdRecord& r) { r.note_keys[2] = 30000; }},
      // The keys count the notes: without them the notes of the other arrays would be lost,
      // and a save would write the empty score over the file.
      {"no note keys, every other note array kept", [](PvxdRecord& r) { r.note_keys.clear(); }},
      {"no note keys nor start times, the stop times kept",
       [](PvxdRecord& r) {
         r.note_keys.clear();
         r.note_start_times.clear();
       }},
      {"beat array shorter than the times", [](PvxdRecord& r) { r.beat_tempos.pop_back(); }},
      {"triplets without beats",
       [](PvxdRecord& r) {
         for (auto* v : {&r.beat_numbers, &r.beat_time_signature_tops,
                         &r.beat_time_signature_bottoms, &r.beat_tempos, &r.beat_keys})
           v->clear();
         r.beat_times.clear();
         r.beat_times_float.clear();
       }},
      {"a grid finer than any score",
       [](PvxdRecord& r) { r.smallest_notes_per_quarter = 1 << 30; }},
      {"a note time that is not a number",
       [](PvxdRecord& r) { r.note_start_times[0] = std::nan(""); }},
      {"a triplet time that is not a number",
       [](PvxdRecord& r) { r.triplet_groups[0].stop_time = INFINITY; }},
      {"a range that ends before it starts",
       [](PvxdRecord& r) { r.stop_time = r.start_time - 0.05; }},
      {"a time-signature bottom out of range",
       [](PvxdRecord& r) { r.beat_time_signature_bottoms[0] = -4; }},
      {"a time-signature bottom no note has",
       [](PvxdRecord& r) { r.beat_time_signature_bottoms[0] = 3; }},
      // Beats out of order would load as an empty window and an export without its last note.
      {"beat times reversed",
       [](PvxdRecord& r) { std::reverse(r.beat_times.begin(), r.beat_times.end()); }},
      {"a beat before the one before it, after two at one time",
       [](PvxdRecord& r) {
         r.beat_times[2] = r.beat_times[1];
         r.beat_times[3] = r.beat_times[1] - 0.1;
       }},
      // Each would go into the score as it stands: <beats>-1</beats> and the like.
      {"a time-signature top of -1", [](PvxdRecord& r) { r.beat_time_signature_tops[0] = -1; }},
      {"a time-signature top past any measure",
       [](PvxdRecord& r) { r.beat_time_signature_tops[0] = 65; }},
      {"a tempo of -1", [](PvxdRecord& r) { r.beat_tempos[0] = -1; }},
      {"a tempo past any the program sets", [](PvxdRecord& r) { r.beat_tempos[1] = 60001; }},
      {"a key of 2^31-1", [](PvxdRecord& r) { r.beat_keys[0] = INT32_MAX; }},
      {"a key of eight flats", [](PvxdRecord& r) { r.beat_keys[1] = -8; }},
      // The stream says 44100 Hz: read at the field's rate the audio would be resampled wrongly.
      {"rate field differs from its stream: 48000", [](PvxdRecord& r) { r.sample_rate = 48000; }},
      {"rate field differs from its stream: 22050", [](PvxdRecord& r) { r.sample_rate = 22050; }},
      {"rate field differs from its stream: 8000", [](PvxdRecord& r) { r.sample_rate = 8000; }},
      {"rate field differs from its stream: 96000", [](PvxdRecord& r) { r.sample_rate = 96000; }},
  };
  for (const auto& [name, change] : cases) {
    Loaded loaded = LoadChanged(change);
    EXPECT_EQ(loaded.messages, Strings{"PVXD_READ_INVALID_FORMAT"}) << name;
    EXPECT_TRUE(loaded.job->cancelled) << name;
    EXPECT_FALSE(loaded.job->notes_ready) << name;
  }
}

// The keys count the notes: values past them in the other note arrays are ignored.
TEST(ProjectFileLoad, ArraysLongerThanTheirCountOpenWithTheExtraValuesIgnored) {
  const Loaded intact = LoadChanged([](PvxdRecord&) {});
  const std::vector<std::pair<const char*, std::function<void(PvxdRecord&)>>> cases = {
      {"volumes one longer", [](PvxdRecord& r) { r.note_volumes.push_back(90); }},
      {"starts one longer", [](PvxdRecord& r) { r.note_start_times.push_back(0.7); }},
      {"stops one longer", [](PvxdRecord& r) { r.note_stop_times.push_back(0.9); }},
      {"probabilities one longer", [](PvxdRecord& r) { r.note_probabilities.push_back(0.5f); }},
      {"candidate flags one longer", [](PvxdRecord& r) { r.note_is_candidate.push_back(1); }},
      {"every note array three longer",
       [](PvxdRecord& r) {
         for (int i = 0; i < 3; ++i) {
           r.note_start_times.push_back(0.2);
           r.note_stop_times.push_back(0.4);
           r.note_probabilities.push_back(0.5f);
           r.note_volumes.push_back(70);
           r.note_is_candidate.push_back(0);
           r.note_groups.push_back(1);
           r.note_locked.push_back(1);
         }
       }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    const Loaded loaded = LoadChanged(change);
    EXPECT_TRUE(loaded.messages.empty());
    EXPECT_FALSE(loaded.job->cancelled);
    if (loaded.job->cancelled) continue;
    ExpectSameNotes(loaded, intact);
  }
  // Keys one fewer than every other array: one note fewer, the rest as stored.
  const Loaded fewer = LoadChanged([](PvxdRecord& r) { r.note_keys.pop_back(); });
  EXPECT_FALSE(fewer.job->cancelled);
  const auto count = [](const Loaded& l) {
    return l.job->note_data.NotesCopy().size() + l.job->note_data.CandidatesCopy().size();
  };
  EXPECT_EQ(count(fewer), count(intact) - 1);
}

// What the window, the detection and an early file's estimate set, and each "unchanged" value,
// keep opening: the damage rows above sit just past these.
TEST(ProjectFileLoad, BeatValuesTheProgramSetsOpen) {
  const std::vector<std::pair<const char*, std::function<void(PvxdRecord&)>>> cases = {
      {"top 1", [](PvxdRecord& r) { r.beat_time_signature_tops[0] = 1; }},
      {"top 30", [](PvxdRecord& r) { r.beat_time_signature_tops[0] = 30; }},
      {"top 64", [](PvxdRecord& r) { r.beat_time_signature_tops[0] = 64; }},
      {"bottom 1", [](PvxdRecord& r) { r.beat_time_signature_bottoms[0] = 1; }},
      {"bottom 64", [](PvxdRecord& r) { r.beat_time_signature_bottoms[0] = 64; }},
      {"tempo 1", [](PvxdRecord& r) { r.beat_tempos[0] = 1; }},
      {"tempo 999", [](PvxdRecord& r) { r.beat_tempos[0] = 999; }},
      {"tempo 60000", [](PvxdRecord& r) { r.beat_tempos[0] = 60000; }},
      {"seven flats", [](PvxdRecord& r) { r.beat_keys[0] = -7; }},
      {"seven sharps", [](PvxdRecord& r) { r.beat_keys[0] = 7; }},
      {"every value unchanged",
       [](PvxdRecord& r) {
         for (auto* v : {&r.beat_time_signature_tops, &r.beat_time_signature_bottoms,
                         &r.beat_tempos})
           std::fill(v->begin(), v->end(), Beat::kUnchanged);
         std::fill(r.beat_keys.begin(), r.beat_keys.end(), Beat::kKeyUnchanged);
       }},
      // A list without a bottom (an older file without beats) given a top in the measure
      // panel: saved so, its scores said 4/0 and 4/1. It opens in quarter notes.
      {"a top over the unchanged bottom",
       [](PvxdRecord& r) { r.beat_time_signature_bottoms[0] = Beat::kUnchanged; }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    const Loaded loaded = LoadChanged(change);
    EXPECT_TRUE(loaded.messages.empty());
    EXPECT_FALSE(loaded.job->cancelled);
    for (const auto& [top, bottom] : loaded.job->beats_analyzer.measure_time_signatures_)
      EXPECT_TRUE(top == Beat::kUnchanged || bottom != Beat::kUnchanged) << top << "/" << bottom;
  }
}

namespace {

// A project loaded, saved and loaded again, on this thread or on a thread that computes as
// the program's do, with subnormal floats read and made as zero (SubnormalFlush.h).
struct RoundTrip {
  Loaded loaded;
  bool saved = false;
  Loaded again;
};

RoundTrip LoadSaveAndLoad(const TaggedBytes& bytes, bool on_a_computing_thread) {
  RoundTrip trip;
  const auto run = [&trip, &bytes] {
    trip.loaded = LoadProjectBytes(bytes);
    if (trip.loaded.job->cancelled) return;
    const QString path = ScratchPath("shared-beat-times.pvxd");
    trip.loaded.job->SetOutputPath(EXPORT_PVXD, path);
    trip.saved = Pvxd().Save(trip.loaded.job);
    if (trip.saved) trip.again = LoadProject(path);
  };
  if (!on_a_computing_thread) {
    run();
    return trip;
  }
  std::thread thread([&run] {
    FlushSubnormalsOnThisThread();
    run();
  });
  thread.join();
  return trip;
}

// later - earlier as a thread that flushes subnormals works it out: it reads a subnormal time
// as 0.0, and a subnormal difference is 0.0 to it.
double StepOnAFlushingThread(double earlier, double later) {
  double step = 0.0;
  std::thread thread([&] {
    FlushSubnormalsOnThisThread();
    volatile double a = later;
    volatile double b = earlier;
    step = a - b;
  });
  thread.join();
  return step;
}

}  // namespace

// Beats that share one time are no damage: a project saved after beat shifts (each press
// halves the spacing at one end) that went below the times' precision holds them. They open
// with every note, each later beat of a shared time one step of the times' precision after
// the one before, so that the beats increase as the save requires and the project saves again.
// At 0.0 the step is the smallest normal number: the program's threads read a subnormal one as
// 0.0 again.
TEST(ProjectFileLoad, BeatsSavedAtOneTimeOpenWithEveryNote) {
  const Loaded intact = LoadChanged([](PvxdRecord&) {});
  const std::vector<std::pair<const char*, std::function<void(PvxdRecord&)>>> cases = {
      {"two beats at one time", [](PvxdRecord& r) { r.beat_times[2] = r.beat_times[1]; }},
      {"the last spacing shifted to nothing",
       [](PvxdRecord& r) { r.beat_times[3] = r.beat_times[4]; }},
      {"four beats at the closing beat's time",
       [](PvxdRecord& r) {
         std::fill(r.beat_times.begin() + 1, r.beat_times.end(), r.beat_times.back());
       }},
      {"the first spacing shifted to nothing",
       [](PvxdRecord& r) { r.beat_times[1] = r.beat_times[0]; }},
      {"the first two beats at 0.0 in both copies",
       [](PvxdRecord& r) {
         r.beat_times[0] = r.beat_times[1] = 0.0;
         r.beat_times_float[0] = r.beat_times_float[1] = 0.0f;
       }},
      {"three beats at 0.0", [](PvxdRecord& r) { r.beat_times[1] = r.beat_times[2] = 0.0; }},
      // A subnormal time is 0.0 to a thread that flushes them: beside 0.0 it is a shared time.
      {"a subnormal second beat after 0.0",
       [](PvxdRecord& r) {
         r.beat_times[0] = 0.0;
         r.beat_times[1] = 5e-324;
         r.beat_times_float[0] = r.beat_times_float[1] = 0.0f;
       }},
      {"a subnormal first beat before 0.0",
       [](PvxdRecord& r) {
         r.beat_times[0] = 5e-324;
         r.beat_times[1] = 0.0;
         r.beat_times_float[0] = r.beat_times_float[1] = 0.0f;
       }},
      {"single-precision times at one time",
       [](PvxdRecord& r) {
         r.beat_times.clear();
         r.beat_times_float[2] = r.beat_times_float[1];
       }},
      {"single-precision times, the first two at 0.0",
       [](PvxdRecord& r) {
         r.beat_times.clear();
         r.beat_times_float[0] = r.beat_times_float[1] = 0.0f;
       }},
  };
  for (const bool on_a_computing_thread : {false, true}) {
    for (const auto& [name, change] : cases) {
      SCOPED_TRACE(std::string(name) + (on_a_computing_thread ? ", on a computing thread" : ""));
      PvxdRecord record = FixtureRecord();
      change(record);
      const RoundTrip trip = LoadSaveAndLoad(WritePvxdRecord(record), on_a_computing_thread);
      const Loaded& loaded = trip.loaded;
      EXPECT_EQ(loaded.messages, Strings{});
      EXPECT_FALSE(loaded.job->cancelled);
      if (loaded.job->cancelled) continue;
      ExpectSameNotes(loaded, intact);
      const std::vector<Beat>& beats = loaded.job->beats;
      ASSERT_EQ(beats.size(), record.beat_numbers.size());
      for (size_t i = 0; i < beats.size(); ++i) {
        const double stored =
            record.beat_times.empty() ? double(record.beat_times_float[i]) : record.beat_times[i];
        EXPECT_NEAR(beats[i].time, stored, 1e-5) << "beat " << i;
        EXPECT_EQ(beats[i].number, record.beat_numbers[i]) << "beat " << i;
        if (i > 0) {
          // A step a thread that flushes subnormals keeps.
          EXPECT_GE(StepOnAFlushingThread(beats[i - 1].time, beats[i].time), std::numeric_limits<double>::min())
              << "beat " << i;
        }
      }
      EXPECT_TRUE(trip.saved);
      if (!trip.saved) continue;
      EXPECT_EQ(trip.again.messages, Strings{});
      EXPECT_FALSE(trip.again.job->cancelled);
      if (!trip.again.job->cancelled) ExpectSameNotes(trip.again, intact);
    }
  }
}

// A project without notes, as the writer writes one (no note array at all), opens empty.
TEST(ProjectFileLoad, AProjectWithoutNotesOpensWithoutNotes) {
  const std::shared_ptr<TranscriptionJob> job = MakeFixtureJob(0.1);
  job->note_data.SetNotes({}, {});
  PvxdRecord record;
  Pvxd().FillRecord(job, record);
  ASSERT_TRUE(record.note_keys.empty() && record.note_start_times.empty() &&
              record.note_stop_times.empty());
  const Loaded loaded = LoadProjectBytes(WritePvxdRecord(record));
  EXPECT_EQ(loaded.messages, Strings{});
  ASSERT_FALSE(loaded.job->cancelled);
  EXPECT_TRUE(loaded.job->notes_ready);
  EXPECT_TRUE(loaded.job->note_data.NotesCopy().empty());
  EXPECT_TRUE(loaded.job->note_data.CandidatesCopy().empty());
  EXPECT_EQ(loaded.job->beats.size(), 5u);
}

TEST(ProjectFileLoad, KeysAtBothEndsOfThePianoOpen) {
  Loaded loaded = LoadChanged([](PvxdRecord& r) {
    r.note_keys.front() = 0;
    r.note_keys.back() = 87;
  });
  EXPECT_TRUE(loaded.messages.empty());
  std::vector<Note> all = loaded.job->note_data.NotesCopy();
  for (const Note& n : loaded.job->note_data.CandidatesCopy()) all.push_back(n);
  int lowest = 88, highest = -1;
  for (const Note& n : all) {
    lowest = std::min(lowest, n.key);
    highest = std::max(highest, n.key);
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 87);
}

// A rate above any decoder's is said as a rate where a field holds it, and refused as damage in
// the early layout, whose fields a damaged count shifts; nothing is sized by it.
TEST(ProjectFileLoad, ARateNoDecoderTakesIsSaidAsARate) {
  for (const int32_t rate : {INT32_MAX, 1536001}) {
    SCOPED_TRACE(rate);
    const Loaded current = LoadChanged([rate](PvxdRecord& r) { r.sample_rate = rate; });
    PvxdRecord old = OldFixtureRecord();
    old.sample_rate = rate;
    const Loaded older = LoadProjectBytes(OldLayoutFile(6, old));
    EarlySpec spec;
    spec.sample_rate = rate;
    const Loaded early = LoadProjectBytes(EarlyFile(spec));
    for (const Loaded* loaded : {&current, &older, &early}) {
      EXPECT_EQ(loaded->messages, loaded == &early ? Strings{"PVXD_READ_INVALID_FORMAT"} : Strings{"INVALID_SAMPLE_RATE"});
      EXPECT_TRUE(loaded->job->cancelled);
      EXPECT_TRUE(loaded->job->samples.empty());
    }
  }
}

TEST(ProjectFileLoad, TruncatedAndUnreadableFiles) {
  const TaggedBytes whole = WritePvxdRecord(FixtureRecord());
  // Cut inside a field, and cut exactly before the last field.
  for (size_t size : {whole.size() / 2, whole.size() - 97}) {
    Loaded loaded = LoadProjectBytes(TaggedBytes(whole.begin(), whole.begin() + long(size)));
    EXPECT_EQ(loaded.messages, Strings{"PVXD_READ_INVALID_FORMAT"}) << size;
    EXPECT_TRUE(loaded.job->cancelled);
  }
  // Too short for a leading value: read as version 0, a file of the oldest layout.
  Loaded tiny = LoadProjectBytes({0, 1});
  // A damaged file is only said to be damaged, never first to be old.
  EXPECT_EQ(tiny.messages, Strings{"PVXD_READ_INVALID_FORMAT"});
  EXPECT_TRUE(tiny.notices.empty());
  EXPECT_EQ(tiny.file_version, 0);

  Loaded missing = LoadProject(ScratchPath("no-such-file.pvxd"));
  EXPECT_EQ(missing.messages, Strings{"FILE_READ_FAILED"});
  EXPECT_TRUE(missing.job->cancelled);
  EXPECT_FALSE(missing.job->find_notes);
}
