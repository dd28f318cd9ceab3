// Loading project files of versions 1 to 7, written here the way those versions laid them out.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

#include "tests/formats/ProjectFixtures.h"
#include "formats/midi/MidiExport.h"
#include "formats/project/Pvxd.h"
#include "formats/sheet/SheetMusic.h"
#include "tests/formats/MidiTestHelpers.h"
#include "tests/formats/MusicXmlValidation.h"

#include <QFile>

using namespace project_fixtures;

namespace {

using Strings = std::vector<std::string>;
// Tests compare this list whole with a load's messages, so a case passes only if this is the
// single message told, with nothing before or after it.
const Strings kInvalid = {"PVXD_READ_INVALID_FORMAT"};
const Strings kOlder = {"PVXD_READ_OLDER_VERSION"};  // a notice: the file was read

// The change is made to the record before it is laid out as bytes, so a case names just the field
// it alters and the rest stays as the fixture has it. Version 6 stands in where a test gives none.
Loaded LoadOld(const std::function<void(PvxdRecord&)>& change, int32_t version = 6) {
  PvxdRecord record = OldFixtureRecord();
  change(record);
  return LoadProjectBytes(OldLayoutFile(version, record));
}

// An unchanged spec is a version 5 file. Its times are whole milliseconds (start_ms, stop_ms,
// step_ms), and each beat is a pair of number and time, so {2, 500} is beat 2 at 0.5 s.
Loaded LoadEarly(const std::function<void(EarlySpec&)>& change) {
  EarlySpec spec;
  change(spec);
  return LoadProjectBytes(EarlyFile(spec));
}

}  // namespace

TEST(ProjectFileVersion6And7, LoadsTheTaggedFieldsWithPlanarAudio) {
  for (int32_t version : {6, 7}) {
    Loaded loaded = LoadOld([](PvxdRecord&) {}, version);
    TranscriptionJob& job = *loaded.job;
    EXPECT_TRUE(loaded.messages.empty());
    // An old file that opens gives this notice and no message; a refused one gives a message and
    // no notice. Both lists are checked so that neither outcome can pass for the other.
    EXPECT_EQ(loaded.notices, kOlder);
    // The checks below index into the beats, the notes and the spectrogram, which a cancelled job
    // may not have filled, so the test stops here if the load failed.
    ASSERT_FALSE(job.cancelled);
    EXPECT_EQ(loaded.file_version, version);
    EXPECT_FALSE(job.find_notes);
    EXPECT_EQ(job.creator_version, "3.2.1");
    EXPECT_EQ(job.title, "Six");
    EXPECT_DOUBLE_EQ(job.sample_rate, 44100.0);
    EXPECT_EQ(job.frame_count, 4410);
    EXPECT_TRUE(job.encoded_audio.empty());
    EXPECT_TRUE(job.whole_song);
    EXPECT_EQ(job.beat_drag_count, 5);
    EXPECT_DOUBLE_EQ(job.volume_scale, 0.75);
    // Three stored beats completed with a downbeat after the stop time, 3 per measure.
    ASSERT_EQ(job.beats.size(), 4u);
    EXPECT_EQ(job.beats[3].number, 1);
    EXPECT_DOUBLE_EQ(job.beats[3].time, 1.5);
    EXPECT_EQ(job.beats[0].key_signature, 2);
    EXPECT_TRUE(job.spectrogram_ready);
    // The expected value follows a curve, not a straight line: 234/255 is about 0.918, 2^0.918 - 1
    // about 0.889, and twice that about 1.78. A linear reading would give about 1.84 and fail.
    EXPECT_FLOAT_EQ(job.spectrogram.data[3][9], 2.0f * (std::pow(2.0f, 234.0f / 255) - 1));
    const std::vector<Note> notes = job.note_data.NotesCopy();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].volume, 200);
    const std::vector<Note> candidates = job.note_data.CandidatesCopy();
    ASSERT_EQ(candidates.size(), 1u);  // a flag of 2 marks a candidate as 1 does
    EXPECT_EQ(candidates[0].key, 47);
    EXPECT_FALSE(notes[0].absorbed_candidate);
    EXPECT_EQ(notes[0].group, 1);
  }
}

TEST(ProjectFileVersion6And7, OptionalPartsAndAudioShapes) {
  // A file without spectrogram bytes is not damaged: it opens as a compact project, with no
  // spectrogram ready but with its two notes still there.
  Loaded compact = LoadOld([](PvxdRecord& r) { r.spectrogram_bytes.clear(); });
  EXPECT_TRUE(compact.job->compact_project);
  EXPECT_FALSE(compact.job->spectrogram_ready);
  EXPECT_EQ(compact.job->note_data.NotesCopy().size(), 2u);

  Loaded three = LoadOld([](PvxdRecord& r) {
    r.channel_count = 3;
    r.frame_count = 200;
    r.note_keys[0] = -1;  // stored as 65535
  });
  // The job holds converted audio: three stored channels come out as two and 200 stored frames as
  // 1102, so neither figure can be compared directly with the one in the file.
  EXPECT_EQ(three.job->channel_count, 2);
  EXPECT_EQ(three.job->frame_count, 1102);
  // The key must come back as -1 and not as 65535. It is looked for in the whole list, so the test
  // does not depend on where the loader places that note.
  bool has_minus_one = false;
  for (const Note& n : three.job->note_data.NotesCopy()) has_minus_one |= n.key == -1;
  EXPECT_TRUE(has_minus_one);

  // No beats: a downbeat at the start time, then beats 0.5 s apart, 3 per measure.
  Loaded beatless = LoadOld([](PvxdRecord& r) {
    // Just the times and numbers are emptied. The keys, tempos and time signatures stay in the
    // record, and values left over with no beat to belong to do not make the file damaged.
    r.beat_times_float.clear();
    r.beat_numbers.clear();
  });
  // At least four beats are needed to read index 3 below: 0, 0.5, 1.0 and 1.5 s numbered 1, 2, 3
  // and then 1 again.
  ASSERT_GE(beatless.job->beats.size(), 4u);
  EXPECT_DOUBLE_EQ(beatless.job->beats[1].time, 0.5);
  EXPECT_EQ(beatless.job->beats[3].number, 1);

  // No notes: no note array at all.
  Loaded noteless = LoadOld([](PvxdRecord& r) {
    // All six note arrays are emptied together. Clearing the keys alone, with the others kept, is
    // one of the damaged cases in the next test.
    for (auto* v : {&r.note_start_times, &r.note_stop_times}) v->clear();
    r.note_keys.clear();
    r.note_probabilities.clear();
    r.note_volumes.clear();
    r.note_is_candidate.clear();
  });
  EXPECT_TRUE(noteless.messages.empty());
  ASSERT_FALSE(noteless.job->cancelled);
  EXPECT_TRUE(noteless.job->note_data.NotesCopy().empty());
  EXPECT_TRUE(noteless.job->note_data.CandidatesCopy().empty());

  // Zero frames is a valid count with nothing to play, so it has its own message; a negative count
  // is told as an invalid file. Either way the job is cancelled, and here the beats are never
  // marked ready.
  Loaded short_audio = LoadOld([](PvxdRecord& r) { r.frame_count = 0; });
  EXPECT_EQ(short_audio.messages, Strings{"AUDIO_TOO_SHORT"});
  EXPECT_TRUE(short_audio.notices.empty());
  EXPECT_TRUE(short_audio.job->cancelled);
  EXPECT_FALSE(short_audio.job->beats_ready);
}

// Each case spoils one aspect of a file that otherwise opens, so a refusal can be put down to that
// change. A new check in the loader should get its own row here.
TEST(ProjectFileVersion6And7, DamagedFilesAreRejectedBeforeTheJobChanges) {
  const std::vector<std::pair<const char*, std::function<void(PvxdRecord&)>>> cases = {
      {"spectrogram one byte long", [](PvxdRecord& r) { r.spectrogram_bytes.push_back(0); }},
      {"fewer samples than channels x frames", [](PvxdRecord& r) { r.frame_count = 801; }},
      {"no channels", [](PvxdRecord& r) { r.channel_count = 0; }},
      {"channel count beyond any stream",
       [](PvxdRecord& r) {
         // With 0 frames the product of channels and frames is 0, so the comparison with the
         // stored samples cannot catch this count. It has to be refused for its own size, and
         // before the audio is found too short, which would give another message.
         r.channel_count = 1 << 30;
         r.frame_count = 0;
       }},
      {"negative frame count", [](PvxdRecord& r) { r.frame_count = -5; }},
      {"rate 0", [](PvxdRecord& r) { r.sample_rate = 0; }},
      {"beats out of order", [](PvxdRecord& r) { r.beat_times_float[2] = 0.25f; }},
      {"two beats at one time", [](PvxdRecord& r) { r.beat_times_float[2] = 0.5f; }},
      {"beat number beyond any measure", [](PvxdRecord& r) { r.beat_numbers[1] = 1 << 30; }},
      {"beats too dense to complete",
       [](PvxdRecord& r) {
         // Beats a millionth of a second apart, carried on at that spacing to a stop at 100 s,
         // would come to about 100 million. The file must be refused before the list is completed,
         // not after memory has been spent on it.
         r.beat_times_float = {0.0f, 1e-6f, 2e-6f};
         r.stop_time = 100.0;
       }},
      {"stop time beyond reach", [](PvxdRecord& r) { r.stop_time = 1e300; }},
      {"beat array short", [](PvxdRecord& r) { r.beat_keys.pop_back(); }},
      {"note array short", [](PvxdRecord& r) { r.note_is_candidate.pop_back(); }},
      {"no note keys, the other note arrays kept", [](PvxdRecord& r) { r.note_keys.clear(); }},
      {"a time-signature top of -1", [](PvxdRecord& r) { r.beat_time_signature_tops[0] = -1; }},
      {"a time-signature bottom no note has",
       [](PvxdRecord& r) { r.beat_time_signature_bottoms[0] = 6; }},
      {"a tempo of -1", [](PvxdRecord& r) { r.beat_tempos[0] = -1; }},
      {"a key of 2^31-1", [](PvxdRecord& r) { r.beat_keys[0] = INT_MAX; }},
  };
  for (const auto& [name, change] : cases) {
    Loaded loaded = LoadOld(change);
    EXPECT_EQ(loaded.messages, kInvalid) << name;
    EXPECT_TRUE(loaded.notices.empty()) << name;
    EXPECT_TRUE(loaded.job->cancelled) << name;
    // The fixture's title is "Six" and no case touches it, so an empty title shows that the
    // refusal came before the file's fields were copied into the job.
    EXPECT_TRUE(loaded.job->title.isEmpty()) << name;
  }
  Pvxd pvxd;
  auto job = NewJob();
  const QString path = ScratchPath("leading8.pvxd");
  WriteBytes(path, OldLayoutFile(8, OldFixtureRecord()));
  // The old-format reader is called directly here, with a leading version one above the 7 it
  // accepts. It must refuse the file by itself, yet still report in file_version the number it
  // found.
  pvxd.LoadOldFormat(path, job);
  EXPECT_TRUE(job->cancelled);
  EXPECT_EQ(pvxd.file_version, 8);
  EXPECT_FALSE(job->find_notes);
}

// The keys (tag 24) count the notes: values past them in the other note arrays are ignored.
TEST(ProjectFileVersion6And7, ArraysLongerThanTheirCountOpenWithTheExtraValuesIgnored) {
  // The unaltered fixture is the reference: each lengthened file must load into these same notes,
  // so an extra value that shifted or added a note would show.
  const Loaded intact = LoadOld([](PvxdRecord&) {});
  const std::vector<std::pair<const char*, std::function<void(PvxdRecord&)>>> cases = {
      {"volumes one longer", [](PvxdRecord& r) { r.note_volumes.push_back(90); }},
      {"candidate flags one longer", [](PvxdRecord& r) { r.note_is_candidate.push_back(1); }},
      {"starts and probabilities two longer",
       [](PvxdRecord& r) {
         r.note_start_times.insert(r.note_start_times.end(), {0.3, 0.6});
         r.note_probabilities.insert(r.note_probabilities.end(), {0.5f, 0.6f});
       }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    const Loaded loaded = LoadOld(change);
    EXPECT_TRUE(loaded.messages.empty());
    EXPECT_FALSE(loaded.job->cancelled);
    // After a failed load there are no notes worth comparing; the failure is already recorded, and
    // the loop goes on to the next case.
    if (loaded.job->cancelled) continue;
    ExpectSameNotes(loaded, intact);
  }
  // Here the count itself drops, from three keys to two, which leaves every other note array one
  // value too long. The third entry disappears and the first two load as before.
  const Loaded fewer = LoadOld([](PvxdRecord& r) { r.note_keys.pop_back(); });
  EXPECT_FALSE(fewer.job->cancelled);
  EXPECT_EQ(fewer.job->note_data.CandidatesCopy().size(), 0u);  // the candidate was the last
  EXPECT_EQ(fewer.job->note_data.NotesCopy().size(), 2u);
}

// Both versions are written from the same spec, so a value that differs between the two loads is
// one that version 3 does not carry and the loader has to fill in.
TEST(ProjectFileVersion1To5, Version3AndVersion5Items) {
  Loaded v3 = LoadEarly([](EarlySpec& s) { s.version = 3; });
  TranscriptionJob& j3 = *v3.job;
  EXPECT_TRUE(v3.messages.empty());
  EXPECT_EQ(v3.notices, kOlder);
  ASSERT_FALSE(j3.cancelled);
  EXPECT_EQ(v3.file_version, 3);
  EXPECT_EQ(j3.title, "Old song");
  EXPECT_EQ(j3.sheet_title, "Old song");
  EXPECT_TRUE(j3.source_path.isEmpty());
  // This is the length of the audio, not of the range from start to stop, which is 1 s in this
  // fixture.
  EXPECT_DOUBLE_EQ(j3.duration, 0.1);
  EXPECT_DOUBLE_EQ(j3.volume_scale, 1.0);  // the job's own, not in this version
  const std::vector<Note> notes3 = j3.note_data.NotesCopy();
  ASSERT_EQ(notes3.size(), 2u);
  // The loader supplies these values: the same note comes out of the version 5 file below with
  // probability 0.9 and volume 100, but here with 0 and 64.
  EXPECT_FLOAT_EQ(notes3[0].probability, 0.0f);
  EXPECT_EQ(notes3[0].volume, 64);
  EXPECT_DOUBLE_EQ(notes3[1].stop_time, 1.0);
  const std::vector<Note> candidates3 = j3.note_data.CandidatesCopy();
  ASSERT_EQ(candidates3.size(), 1u);
  EXPECT_FLOAT_EQ(candidates3[0].probability, 0.57f);
  EXPECT_DOUBLE_EQ(candidates3[0].stop_time, 0.0);
  EXPECT_EQ(candidates3[0].volume, 64);
  EXPECT_TRUE(j3.spectrogram_ready && j3.beats_ready && j3.notes_ready && j3.audio_ready);
  EXPECT_FLOAT_EQ(j3.spectrogram.data[0][0], 0.0f);
  EXPECT_FLOAT_EQ(j3.spectrogram.data[3][9], 2.0f);
  EXPECT_FLOAT_EQ(j3.spectrogram.high_percentile, 98.0f);
  EXPECT_FLOAT_EQ(j3.spectrogram.low_level, 1.6f);
  ASSERT_GE(j3.beats.size(), 5u);
  EXPECT_EQ(j3.beats[0].time_signature_top, 4);
  EXPECT_EQ(j3.beats[0].time_signature_bottom, 4);
  // An interval of 0.5 s gives 60 / 0.5 = 120 beats a minute.
  EXPECT_EQ(j3.beats[0].tempo, 120);  // estimated from the first beat interval
  // Any definite key will do, but the first beat has no earlier one to take its key from, so it
  // may not be left as unchanged.
  EXPECT_NE(j3.beats[0].key_signature, Beat::kKeyUnchanged);

  Loaded v5 = LoadEarly([](EarlySpec&) {});
  TranscriptionJob& j5 = *v5.job;
  ASSERT_FALSE(j5.cancelled);
  EXPECT_DOUBLE_EQ(j5.volume_scale, 1.5);
  EXPECT_EQ(j5.source_path, "/music/old.wav");
  const std::vector<Note> notes5 = j5.note_data.NotesCopy();
  ASSERT_EQ(notes5.size(), 2u);
  EXPECT_FLOAT_EQ(notes5[0].probability, 0.9f);
  EXPECT_EQ(notes5[0].volume, 100);
  EXPECT_EQ(j5.note_data.CandidatesCopy()[0].volume, 30);

  // Minimum equal to maximum: the range counts as 1.
  Loaded flat = LoadEarly([](EarlySpec& s) { s.max_micro = s.min_micro = 500000; });
  // This cell lies at the top of the scale, which is 2.0 with the spec's usual limits. Here the
  // minimum is 0.5 (500000 millionths), so the result is 0.5 + 1 x 1 = 1.5; a range left at 0
  // would give 0.5.
  EXPECT_FLOAT_EQ(flat.job->spectrogram.data[3][9], 1.5f);
}

TEST(ProjectFileVersion1To5, BeatsAreCompletedToWholeMeasures) {
  // Numbers up to 4 with no stored meter: 4/4.
  Loaded counted = LoadEarly([](EarlySpec& s) { s.meter = 0; });
  EXPECT_EQ(counted.job->beats[0].time_signature_top, 4);
  // No beats and no meter: 3/4 from the start time, 0.5 s apart.
  Loaded none = LoadEarly([](EarlySpec& s) {
    // A meter of 0 means none is stored. With beats present the loader takes the meter from their
    // numbers; with none it has to fall back on 3/4.
    s.meter = 0;
    s.beats.clear();
  });
  const std::vector<Beat>& beats = none.job->beats;
  // The range stops at 1 s, where beat 3 falls, but completion runs on to the next downbeat, so
  // there is a fourth beat at 1.5 s and nothing after it.
  ASSERT_EQ(beats.size(), 4u);
  EXPECT_EQ(beats[0].time_signature_top, 3);
  EXPECT_DOUBLE_EQ(beats[3].time, 1.5);
  EXPECT_EQ(beats[3].number, 1);
  // A first beat numbered 3 of 4 gets beats 2 and 1 before it.
  Loaded late = LoadEarly([](EarlySpec& s) { s.beats = {{3, 1000}, {4, 1500}}; });
  ASSERT_GE(late.job->beats.size(), 4u);
  EXPECT_EQ(late.job->beats[0].number, 1);
  // The stored beats are at 1.0 and 1.5 s. Stepping back by their 0.5 s interval puts beat 2 at
  // 0.5 s and beat 1 at 0 s.
  EXPECT_DOUBLE_EQ(late.job->beats[0].time, 0.0);
}

TEST(ProjectFileVersion1To5, DamagedFilesAreRejected) {
  const std::vector<std::pair<const char*, std::function<void(EarlySpec&)>>> cases = {
      {"no channels", [](EarlySpec& s) { s.channels = 0; }},
      {"three channels",
       [](EarlySpec& s) {
         // A version 6 file with three channels opens and is brought down to two, but in these
         // early versions the same count is refused. The two readers must not be made to share one
         // channel limit.
         s.channels = 3;
         s.frames = 100;
       }},
      {"rate 0", [](EarlySpec& s) { s.sample_rate = 0; }},
      {"negative frame count", [](EarlySpec& s) { s.frames = -1; }},
      {"announced bins disagree", [](EarlySpec& s) { s.announced_bins = 5; }},
      {"announced frames disagree", [](EarlySpec& s) { s.announced_frames = 9; }},
      {"time step 0", [](EarlySpec& s) { s.step_ms = 0; }},
      {"negative spectrogram count", [](EarlySpec& s) { s.spectrogram_count = -1; }},
      {"beats out of order",
       [](EarlySpec& s) {
         s.beats = {{1, 0}, {2, 500}, {3, 400}};
       }},
      {"meter beyond any measure", [](EarlySpec& s) { s.meter = 1 << 30; }},
      {"beat number 0", [](EarlySpec& s) { s.beats[1].first = 0; }},
      {"beats too dense to complete",
       [](EarlySpec& s) {
         // Beats 1 ms apart up to a stop at 2,000,000 s would mean about two billion of them. The
         // stop still fits a signed 32-bit count of milliseconds, so it reaches the loader as the
         // large value it is.
         s.beats = {{1, 0}, {2, 1}};
         s.stop_ms = 2000000000;
       }},
  };
  for (const auto& [name, change] : cases) {
    Loaded loaded = LoadEarly(change);
    EXPECT_EQ(loaded.messages, kInvalid) << name;
    EXPECT_TRUE(loaded.notices.empty()) << name;
    EXPECT_TRUE(loaded.job->cancelled) << name;
    // The title is stored right after the version, ahead of the fields these cases damage. It
    // stays empty only if the loader holds back what it has read until the whole file has passed.
    EXPECT_TRUE(loaded.job->title.isEmpty()) << name;
  }
  // Counts larger than the bytes that follow them.
  std::vector<uint8_t> bytes = EarlyFile(EarlySpec());
  bytes[7] = 0x7f;  // the title length's low byte: far past the end
  Loaded oversized = LoadProjectBytes(bytes);
  EXPECT_EQ(oversized.messages, kInvalid);
  // A file cut short anywhere, even between two items.
  const std::vector<uint8_t> whole = EarlyFile(EarlySpec());
  Loaded cut = LoadProjectBytes(std::vector<uint8_t>(whole.begin(), whole.end() - 4));
  EXPECT_EQ(cut.messages, kInvalid);
  // Leading values of 0 or below read as version 1.
  Loaded zero = LoadEarly([](EarlySpec& s) { s.version = -3; });
  EXPECT_FALSE(zero.job->cancelled);
  // The number is reported as it stands in the file, although the layout followed is that of
  // version 1.
  EXPECT_EQ(zero.file_version, -3);
}

namespace {

// Saves what was opened as a current project file and opens that file again.
Loaded SavedAndReopened(const Loaded& opened) {
  // All callers share this one path. The old file is removed first, so that if a save fails to
  // write, the file of an earlier case cannot be opened in its place.
  const QString path = ScratchPath("reopened.pvxd");
  QFile::remove(path);
  opened.job->SetOutputPath(EXPORT_PVXD, path);
  Pvxd pvxd;
  // A failed save returns an empty result whose job must be tested for null before it is used, as
  // the callers do.
  if (!pvxd.Save(opened.job)) return Loaded();
  return LoadProject(path);
}

// Reduces beats to what must survive a save, in a form that one equality check can compare. The
// times are compared exactly, so a save that rounded them would fail.
std::vector<std::pair<int32_t, double>> NumbersAndTimes(const std::vector<Beat>& beats) {
  std::vector<std::pair<int32_t, double>> out;
  for (const Beat& beat : beats) out.emplace_back(beat.number, beat.time);
  return out;
}

}  // namespace

// Whatever an early or old file opens into saves as a current file that opens again into
// the same project; what today's files may not hold is counted right while reading, or the
// file is refused at once as damaged.
TEST(ProjectFileOldVersions, WhatOpensSavesAsAFileThatOpensAgain) {
  struct Case {
    const char* name;
    std::function<Loaded()> open;
    // Left empty, the numbers are not checked at all; it does not mean that no beats are expected.
    std::vector<int32_t> numbers;  // the beats as opened, when the case says
  };
  // Wraps a change into a function that loads the file later, inside the loop and under that
  // case's trace. The change is captured by value because the returned function outlives this
  // call.
  const auto early = [](std::function<void(EarlySpec&)> change) { return [change] { return LoadEarly(change); }; };
  const std::vector<Case> cases = {
      {"version 5 as written", early([](EarlySpec&) {}), {1, 2, 3, 4, 1}},
      {"version 1", early([](EarlySpec& s) { s.version = 1; }), {}},
      {"version 3", early([](EarlySpec& s) { s.version = 3; }), {}},
      {"stop at start",
       early([](EarlySpec& s) {
         // An empty range is accepted: only a stop before the start is refused, as a later test
         // shows.
         s.start_ms = 500;
         s.stop_ms = 500;
       }),
       {}},
      {"stop at 0 ms", early([](EarlySpec& s) { s.stop_ms = 0; }), {}},
      {"stop at 3 ms", early([](EarlySpec& s) { s.stop_ms = 3; }), {}},
      {"a beat numbered past its meter, counted on",
       early([](EarlySpec& s) { s.beats = {{1, 0}, {2, 500}, {3, 1000}, {4, 1500}, {5, 2000}, {1, 2500}}; }),
       {1, 2, 3, 4, 5, 1}},
      {"a skipped count", early([](EarlySpec& s) { s.beats = {{1, 0}, {2, 500}, {3, 1000}, {6, 1500}, {1, 2000}}; }),
       {1, 2, 3, 4, 1}},
      {"beats 1 and 9 under 4/4, version 3",
       early([](EarlySpec& s) {
         // The stored 9 does not follow 1, so it is counted as 2, and the measure is then
         // completed with 3, 4 and the next downbeat.
         s.version = 3;
         s.beats = {{1, 0}, {9, 500}};
       }),
       {1, 2, 3, 4, 1}},
      {"version 6 with a skipped count",
       [] { return LoadOld([](PvxdRecord& r) { r.beat_numbers = {1, 3, 1}; }); }, {1, 2, 1, 2, 3, 1}},
      // Within a few seconds of the audio's reach a start before 0 is kept as it is.
      {"start 5 s before 0", early([](EarlySpec& s) { s.start_ms = -5000; }), {}},
      {"start 5 s before 0, no spectrogram, version 1",
       early([](EarlySpec& s) {
         s.version = 1;
         // The range is 6 s, from -5 s to 1 s, over 0.1 s of audio, and still opens. A start at
         // -10 s, a range of 11 s, is refused further below, so the loader's limit must lie
         // between the two.
         s.start_ms = -5000;
         s.spectrogram_count = 0;
       }),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded opened = c.open();
    if (opened.job->cancelled) {
      ADD_FAILURE() << "not opened: " << (opened.messages.empty() ? "" : opened.messages[0]);
      continue;
    }
    // Numbers are mended first and completed afterwards. In the version 6 case the stored 1, 3, 1
    // become 1, 2, 1, since the jump counts on by one, and then 2, 3, 1 are added to finish a
    // measure of three.
    if (!c.numbers.empty()) {
      std::vector<int32_t> numbers;
      for (const Beat& beat : opened.job->beats) numbers.push_back(beat.number);
      EXPECT_EQ(numbers, c.numbers);
    }
    const Loaded again = SavedAndReopened(opened);
    // The job is tested first, since a failed save gives none. Empty beats count as a failure too,
    // because the first beat is read below.
    if (!again.job || again.job->cancelled || again.job->beats.empty()) {
      ADD_FAILURE() << "not saved, or not opened again: "
                    << (again.messages.empty() ? "" : again.messages[0]);
      continue;
    }
    EXPECT_TRUE(again.messages.empty());
    // The save writes the current version whatever version the project came from.
    EXPECT_EQ(again.file_version, 9);
    // Start and stop are compared exactly, not within a tolerance: opening and saving repeatedly
    // must not move the range.
    EXPECT_EQ(again.job->start_time, opened.job->start_time);
    EXPECT_EQ(again.job->stop_time, opened.job->stop_time);
    EXPECT_EQ(NumbersAndTimes(again.job->beats), NumbersAndTimes(opened.job->beats));
    EXPECT_EQ(again.job->beats[0].time_signature_top, opened.job->beats[0].time_signature_top);
    EXPECT_EQ(again.job->note_data.Notes().size(), opened.job->note_data.Notes().size());
  }
}

// An older file without beats opens with no time signature at all; a top given there in the
// measure panel stands over no bottom, and so the project is saved. Both scores, of the edited
// list and of the file it saved, count the top in quarter notes: no <beat-type>0</beat-type>
// (which the schema, taking any text there, lets through), no 3/1 bar.
TEST(ProjectFileOldVersions, ATopOverNoBottomIsWrittenInQuarterNotes) {
  Loaded beatless = LoadOld([](PvxdRecord& r) {
    r.beat_times_float.clear();
    r.beat_numbers.clear();
  });
  ASSERT_FALSE(beatless.job->cancelled);
  beatless.job->beats_analyzer.SetTimeSignatureTop(0, 3);
  const Loaded reopened = SavedAndReopened(beatless);
  ASSERT_TRUE(reopened.job && !reopened.job->cancelled);
  PvxdRecord saved;
  Pvxd().FillRecord(MakeFixtureJob(0.1), saved);
  // This third route skips the editing step: a file in the current format that itself lacks the
  // bottom number, so the loader alone has to cope with it.
  saved.beat_time_signature_bottoms[0] = Beat::kUnchanged;  // under a top of 4
  const Loaded current = LoadProjectBytes(WritePvxdRecord(saved));
  ASSERT_FALSE(current.job->cancelled);
  const std::pair<const char*, const Loaded*> cases[] = {
      {"edited in the window", &beatless}, {"the file it saved", &reopened}, {"a current file", &current}};
  for (const auto& [name, loaded] : cases) {
    SCOPED_TRACE(name);
    const std::shared_ptr<TranscriptionJob>& job = loaded->job;
    // The first two projects were given a top of 3; the current file keeps its fixture's 4.
    const int top = job == current.job ? 4 : 3;
    // The bottom is already 4 in the job's own beat list, before either score is written, so both
    // exports start from the same value.
    EXPECT_EQ(job->beats[0].time_signature_bottom, 4);
    const QString xml = ScratchPath("quarters.xml");
    ASSERT_TRUE(SheetMusic(job).WriteMusicXml(xml));
    const testxml::SchemaCheck schema = testxml::ValidateMusicXmlFile(xml);
    EXPECT_TRUE(schema.valid) << schema.messages.toStdString();
    QFile file(xml);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The line break and ten spaces are part of the match, so a change to the writer's indentation
    // fails here even if the time signature is right.
    EXPECT_TRUE(text.contains(QByteArray("<beats>") + QByteArray::number(top) +
                              "</beats>\n          <beat-type>4</beat-type>"))
        << text.left(1500).toStdString();
    EXPECT_FALSE(text.contains("<beat-type>0</beat-type>"));
    // The MIDI export takes its destination from the job, so the path has to be set before the
    // call.
    job->output_paths[TranscriptionJob::kSlotMidi] = ScratchPath("quarters.mid");
    ASSERT_TRUE(MidiExport(job, {}));
    const std::string mido = miditest::MidoDump(ScratchPath("quarters.mid"));
    // The text ends with a line break after the numerator, so 3 cannot match the beginning of a
    // longer number such as 32.
    EXPECT_NE(mido.find("0 time_signature clocks_per_click=24 denominator=4 "
                        "notated_32nd_notes_per_beat=8 numerator=" + std::to_string(top) + "\n"),
              std::string::npos)
        << mido;
  }
}

// What today's files may not hold and no reading could mend: refused at once, as damaged.
TEST(ProjectFileOldVersions, WhatCouldNotBeSavedIsRefusedAsDamaged) {
  // Unlike skipped beat numbers, which the loader counts again, these files contradict themselves
  // about where the song lies. The smallest case is a stop just 0.05 s before the start.
  const std::vector<std::pair<const char*, std::function<Loaded()>>> cases = {
      {"stop before start", [] { return LoadEarly([](EarlySpec& s) { s.start_ms = 900, s.stop_ms = 200; }); }},
      {"start 150 ms after stop 100 ms, version 3",
       [] { return LoadEarly([](EarlySpec& s) { s.version = 3, s.start_ms = 150, s.stop_ms = 100; }); }},
      {"beats long after the stop",
       [] { return LoadEarly([](EarlySpec& s) { s.beats = {{1, 8000}, {2, 8500}, {3, 9000}}; }); }},
      {"version 6, stop before start", [] { return LoadOld([](PvxdRecord& r) { r.stop_time = r.start_time - 0.05; }); }},
  };
  for (const auto& [name, open] : cases) {
    const Loaded loaded = open();
    EXPECT_EQ(loaded.messages, kInvalid) << name;
    EXPECT_TRUE(loaded.job->cancelled) << name;
    EXPECT_TRUE(loaded.notices.empty()) << name;
  }
}

// A range far longer than the audio a file holds: the spectrograms, computed over the range
// where none is stored, would grow the run until the machine had no memory left, and with one
// stored the file would open and save a project that does not open again. Refused at once.
TEST(ProjectFileOldVersions, ARangeFarPastTheAudioIsRefusedAsDamaged) {
  // The lowest signed 32-bit value is the hardest start to handle: its negation does not fit in 32
  // bits, and neither does 1000 ms minus it, 2,147,484,648. The length of the range therefore has
  // to be worked out in a wider type.
  constexpr int32_t kFarthest = INT32_MIN;  // -2,147,483.648 s
  // Both lambdas capture by value, since the functions they make run in the loop below, long after
  // the arguments given here are gone.
  const auto early = [](int32_t version, int32_t start_ms, int32_t spectrograms) {
    return [=] {
      return LoadEarly([=](EarlySpec& s) {
        s.version = version;
        s.start_ms = start_ms;
        s.spectrogram_count = spectrograms;
      });
    };
  };
  const std::vector<std::pair<const char*, std::function<Loaded()>>> cases = {
      {"version 5, start -200,000 s, no spectrogram", early(5, -200000000, 0)},
      {"version 3, start -20,000 s, no spectrogram", early(3, -20000000, 0)},
      {"version 1, start -2,147,483,648 ms, no spectrogram", early(1, kFarthest, 0)},
      {"version 1, start -2,147,483,648 ms, a spectrogram", early(1, kFarthest, 1)},
      {"version 3, start -2,147,483,648 ms, a spectrogram", early(3, kFarthest, 1)},
      {"version 5, start -2,147,483,648 ms, a spectrogram", early(5, kFarthest, 1)},
      {"version 5, start -10 s: a range of 11 s over 0.1 s of audio", early(5, -10000, 1)},
      {"version 5, the start's first byte flipped (-318,767 s)",
       [] {
         std::vector<uint8_t> bytes = EarlyFile(EarlySpec());
         // The number's highest byte comes first, so a start of 0 becomes 0xED000000, which as a
         // signed value is -318,767,104 ms.
         bytes[16] ^= 0xED;  // after the version, the title's length and its 8 bytes
         return LoadProjectBytes(bytes);
       }},
      {"version 5, a stop 2,000,000 s on, beats 1,000 s apart",
       [] {
         return LoadEarly([](EarlySpec& s) {
           // The three beats are in order and far apart, so the checks for disorder and density do
           // not apply; the length of the range is what must get this file refused.
           s.stop_ms = 2000000000;
           s.beats = {{1, 0}, {2, 1000000}, {3, 2000000}};
           s.spectrogram_count = 0;
         });
       }},
      {"version 6, start -2,147,483.648 s", [] { return LoadOld([](PvxdRecord& r) { r.start_time = kFarthest / 1000.0; }); }},
  };
  // Cases with and without a stored spectrogram must be refused alike, so the check cannot be left
  // to the step that computes a missing one.
  for (const auto& [name, open] : cases) {
    const Loaded loaded = open();
    EXPECT_EQ(loaded.messages, kInvalid) << name;
    EXPECT_TRUE(loaded.job->cancelled) << name;
    EXPECT_TRUE(loaded.notices.empty()) << name;
  }
}
