// Saving a job as a project file and loading it back into a fresh job.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <QDir>
#include <QFileInfo>

#include "tests/formats/ProjectFixtures.h"
#include "formats/project/Pvxd.h"
#include "formats/sheet/SheetMusic.h"
#include "formats/project/PvxdRecordParser.h"
#include "model/tables/AppVersion.h"

using namespace project_fixtures;

namespace {

// Saves the job through a Pvxd made for this one call and returns what Save reports. It changes
// the job, since the target path is stored in it. With a null messages pointer the message texts
// are dropped.
bool SaveJob(const std::shared_ptr<TranscriptionJob>& job, const QString& path,
             std::vector<std::string>* messages = nullptr) {
  // Save is given the job alone, so the target has to be in the job before the call.
  job->SetOutputPath(EXPORT_PVXD, path);
  Pvxd pvxd;
  // The lambda holds references to locals of this function. That works because the connection ends
  // when pvxd is destroyed on return.
  QObject::connect(&pvxd, &Pvxd::Message, [&](const std::string& text, bool) {
    if (messages) messages->push_back(text);
  });
  return pvxd.Save(job);
}

// Compares two notes from different jobs. The triplet is compared only for being there or not,
// because each job has its own triplet objects and their addresses differ even when the content is
// the same.
void ExpectSameNote(const Note& a, const Note& b) {
  EXPECT_EQ(a.key, b.key);
  EXPECT_DOUBLE_EQ(a.start_time, b.start_time);
  EXPECT_DOUBLE_EQ(a.stop_time, b.stop_time);
  EXPECT_FLOAT_EQ(a.probability, b.probability);
  EXPECT_EQ(a.volume, b.volume);
  EXPECT_EQ(a.group, b.group);
  EXPECT_EQ(a.locked, b.locked);
  EXPECT_EQ(a.triplet_index, b.triplet_index);
  EXPECT_EQ(a.absorbed_candidate, b.absorbed_candidate);
  EXPECT_EQ(a.triplet == nullptr, b.triplet == nullptr);
}

// The fixture job with 0.1 s of a 440 Hz tone at this rate in every channel.
std::shared_ptr<TranscriptionJob> JobWithAudioAt(int32_t rate, int32_t channels) {
  auto job = MakeFixtureJob(0.1);
  job->sample_rate = rate;
  job->channel_count = channels;
  // The frame count is per channel: 0.1 s at 48000 Hz gives 4800 frames, so with two channels the
  // loop below makes 9600 samples.
  job->frame_count = int32_t(0.1 * rate);
  job->samples.clear();
  // The integer division i / channels is the frame index, so the samples of one frame are equal
  // across the channels. With two channels, i = 6 and i = 7 both give frame 3.
  for (int32_t i = 0; i < job->frame_count * channels; ++i)
    job->samples.push_back(int16_t(12000.0 * std::sin(2.0 * M_PI * 440.0 * (i / channels) / rate)));
  return job;
}

// The Ogg Vorbis stream a project of that audio holds.
std::vector<uint8_t> StreamAt(int32_t rate, int32_t channels) {
  PvxdRecord record;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns one.
  EXPECT_TRUE(Pvxd().FillRecord(JobWithAudioAt(rate, channels), record));
  return record.audio_bytes;
}

}  // namespace

// Checks one save at three depths: the raw bytes, the parsed record and the job that loading
// builds. A second save of the loaded job must then give the same bytes.
TEST(ProjectFileSave, WritesTheRecordThatLoadsBackIntoAFreshJobAndSavesToTheSameBytes) {
  auto original = MakeFixtureJob(2.0);
  const QString path = ScratchPath("roundtrip.pvxd");
  // Without this, a file left by an earlier run could be read below in place of the new one.
  QFile::remove(path);
  ASSERT_TRUE(SaveJob(original, path));
  const std::vector<uint8_t> bytes = ReadBytes(path);
  // The version field comes first: tag 1 in two bytes, the length 4 in four bytes, then the value
  // 9 in four bytes, high byte first.
  const std::vector<uint8_t> head = {0, 1, 0, 0, 0, 4, 0, 0, 0, 9};
  ASSERT_GT(bytes.size(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
  // The MIDI settings come last: tag 52 with its 91-byte payload.
  const size_t last = bytes.size() - 91 - 6;
  // The 6 bytes subtracted above are the field's header, two for the tag and four for the length,
  // so this index is where the last field starts.
  EXPECT_EQ(bytes[last], 0);
  EXPECT_EQ(bytes[last + 1], 52);
  PvxdRecord record;
  EXPECT_TRUE(ParsePvxdRecord(record, bytes));
  // Notes and candidates share one list in the record and this flag tells them apart: five notes,
  // then the two candidates that CandidatesCopy gives back further down.
  EXPECT_EQ(record.note_is_candidate, (std::vector<uint8_t>{0, 0, 0, 0, 0, 1, 1}));
  ASSERT_EQ(record.triplet_groups.size(), 1u);
  // A triplet names its members by their position in the record's note list, so changing the order
  // of the notes would mean renumbering these.
  EXPECT_EQ(record.triplet_groups[0].note_indices, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(record.program_version, VersionString().toStdString());

  Loaded loaded = LoadProject(path);
  TranscriptionJob& job = *loaded.job;
  EXPECT_TRUE(loaded.messages.empty());
  EXPECT_FALSE(job.cancelled);
  EXPECT_EQ(loaded.file_version, 9);
  EXPECT_EQ(job.creator_version, "4.15.0");
  EXPECT_EQ(job.title, original->title);
  EXPECT_EQ(job.sheet_title, original->title);
  EXPECT_EQ(job.source_path, original->source_path);
  EXPECT_DOUBLE_EQ(job.stop_time, 2.0);
  EXPECT_DOUBLE_EQ(job.duration, 2.0);
  EXPECT_EQ(job.channel_count, 2);
  EXPECT_EQ(job.frame_count, original->frame_count);
  // Only the number of samples is compared. Vorbis is lossy, so the decoded values differ slightly
  // from the ones that went in.
  EXPECT_EQ(job.samples.size(), original->samples.size());
  // The mono mix has one sample per frame, while samples holds one per frame and channel.
  EXPECT_EQ(job.mono.size(), size_t(job.frame_count));
  // Loading keeps the compressed stream beside the decoded samples. The byte comparison at the end
  // of this test depends on it.
  EXPECT_FALSE(job.encoded_audio.empty());
  EXPECT_FALSE(job.whole_song);
  EXPECT_TRUE(job.audio_ready && job.beats_ready && job.notes_ready && job.spectrogram_ready);
  EXPECT_FALSE(job.compact_project);
  EXPECT_DOUBLE_EQ(job.view_centre_x, 120.5);
  EXPECT_DOUBLE_EQ(job.view_centre_y, -3.25);
  EXPECT_DOUBLE_EQ(job.time_zoom_fraction, 0.4);
  EXPECT_DOUBLE_EQ(job.key_zoom_fraction, 0.6);
  EXPECT_EQ(job.beat_drag_count, 3);
  EXPECT_EQ(job.measure_display_offset, 1);
  EXPECT_DOUBLE_EQ(job.volume_scale, 1.25);

  ASSERT_EQ(job.beats.size(), original->beats.size());
  for (size_t i = 0; i < job.beats.size(); ++i) {
    EXPECT_EQ(job.beats[i].number, original->beats[i].number);
    EXPECT_DOUBLE_EQ(job.beats[i].time, original->beats[i].time);
    EXPECT_EQ(job.beats[i].time_signature_bottom, original->beats[i].time_signature_bottom);
    EXPECT_EQ(job.beats[i].tempo, original->beats[i].tempo);
    EXPECT_EQ(job.beats[i].key_signature, original->beats[i].key_signature);
  }
  const Spectrogram& s = job.spectrogram;
  // The sizes are asserted first because the loops below index the data directly.
  ASSERT_EQ(s.bin_count, 4);
  ASSERT_EQ(s.frame_count, 10);
  ASSERT_EQ(job.gui_spectrograms.size(), 1u);
  // A magnitude is stored as one byte on a logarithmic scale, so it comes back rounded to one of
  // 256 levels. Hence the tolerance of 0.01 in place of equality.
  for (int b = 0; b < 4; ++b)
    for (int f = 0; f < 10; ++f)
      EXPECT_NEAR(s.data[b][f], original->spectrogram.data[b][f], 0.01) << b << "," << f;
  EXPECT_FLOAT_EQ(s.high_level, 1.8f);
  EXPECT_FLOAT_EQ(s.high_percentile, 98.0f);

  EXPECT_EQ(job.note_data.SmallestNotesPerQuarter(), 8);
  const std::vector<Note> notes = job.note_data.NotesCopy();
  const std::vector<Note> expected = original->note_data.NotesCopy();
  ASSERT_EQ(notes.size(), expected.size());
  // Notes are compared by index, so loading must also keep their order.
  for (size_t i = 0; i < notes.size(); ++i) ExpectSameNote(notes[i], expected[i]);
  ASSERT_NE(notes[0].triplet, nullptr);
  EXPECT_TRUE(notes[0].triplet->valid);
  // Here the addresses themselves are compared: the three notes must point to one shared triplet,
  // not to three equal copies.
  EXPECT_EQ(notes[0].triplet, notes[1].triplet);
  EXPECT_EQ(notes[0].triplet, notes[2].triplet);
  const std::vector<Note> candidates = job.note_data.CandidatesCopy();
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].key, 50);

  const ExportSettings& e = job.export_settings;
  EXPECT_EQ(e.staff_by_group, (std::map<int32_t, int32_t>{{1, 0}, {2, 1}}));
  EXPECT_EQ(e.midi_program, 5);
  EXPECT_EQ(e.instrument, "Harpsichord");
  EXPECT_EQ(e.semitone_shift, -2);
  EXPECT_EQ(e.string_keys, (std::vector<int32_t>{28, 33, 38}));
  EXPECT_EQ(e.midi_constant_volume, 90);
  EXPECT_EQ(e.smallest_notes_per_quarter, 8);

  // The kept audio stream is written back as it was, so the second save repeats the first.
  const QString again = ScratchPath("roundtrip-again.pvxd");
  ASSERT_TRUE(SaveJob(loaded.job, again));
  // The two saves went to different paths, so equal bytes also show that the output path is not
  // part of the file.
  EXPECT_EQ(ReadBytes(again), bytes);
}

TEST(ProjectFileSave, TripletsKeptThroughAGridChangeLoadBackOnTheNewGrid) {
  // The fixture's triplet over the first quarter was made with 8 steps per quarter; the grid
  // then changes to 4 and to 32 before each save.
  for (int grid : {4, 32}) {
    auto original = MakeFixtureJob(2.0);
    original->SetSmallestNotesPerQuarter(grid);
    // Checks the premise: the triplet has to survive the grid change in memory, or a loss here
    // would look like a loss in saving or loading.
    ASSERT_TRUE(original->note_data.NotesCopy()[0].InTriplet()) << grid;
    const QString path = ScratchPath(QString("grid-%1.pvxd").arg(grid));
    QFile::remove(path);
    ASSERT_TRUE(SaveJob(original, path));

    Loaded loaded = LoadProject(path);
    EXPECT_EQ(loaded.job->note_data.SmallestNotesPerQuarter(), grid);
    const std::vector<Note> notes = loaded.job->note_data.NotesCopy();
    // The loop below reads the first three notes, so the test stops here if there are fewer.
    ASSERT_GE(notes.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(notes[size_t(i)].InTriplet()) << grid << " note " << i;
      EXPECT_EQ(notes[size_t(i)].triplet_index, i);
      // A third of a quarter is grid * 2 fine positions, so a quarter has grid * 6. On grid 4 the
      // three notes start at 0, 8 and 16, on grid 32 at 0, 64 and 128.
      EXPECT_EQ(notes[size_t(i)].StartPosition().fine_index, i * grid * 2) << grid;
    }
  }
}

TEST(ProjectFileSave, NotesBeforeTheFirstBeatAreStoredAsTheyAreAndWrittenAsAPickup) {
  // The fixture's beats a second later: its first notes now sound before the first beat.
  auto original = MakeFixtureJob(2.0);
  for (Beat& beat : original->beats) beat.time += 1.0;
  // The loop above changes the beat times directly in the list, so the measures are updated by a
  // separate call before the score and the save use them.
  original->beats_analyzer.UpdateMeasures();
  // A copy taken before the score is written. The loaded beats are compared with it, so a beat
  // changed by the score writer would show up after loading.
  const std::vector<Beat> beats = original->beats;
  // The score writer leaves the job's beats and notes as they were.
  EXPECT_FALSE(SheetMusic(original).ScoreText().isEmpty());
  ASSERT_EQ(original->beats.size(), beats.size());

  const QString path = ScratchPath("pickup.pvxd");
  QFile::remove(path);
  ASSERT_TRUE(SaveJob(original, path));
  const Loaded loaded = LoadProject(path);
  // front() is evaluated only when the assertion fails, and then the list has at least one
  // message.
  ASSERT_TRUE(loaded.messages.empty()) << loaded.messages.front();
  ASSERT_EQ(loaded.job->beats.size(), beats.size());
  for (size_t i = 0; i < beats.size(); ++i) {
    EXPECT_DOUBLE_EQ(loaded.job->beats[i].time, beats[i].time);
    EXPECT_EQ(loaded.job->beats[i].number, beats[i].number);
  }
  const std::vector<Note> notes = original->note_data.NotesCopy();
  const std::vector<Note> reloaded = loaded.job->note_data.NotesCopy();
  ASSERT_EQ(reloaded.size(), notes.size());
  for (size_t i = 0; i < notes.size(); ++i) ExpectSameNote(reloaded[i], notes[i]);

  // Notes from 0.0 s, a first beat at 1.0 s: a pickup of two beats.
  const QByteArray score = SheetMusic(loaded.job).ScoreText();
  // MusicXML marks a pickup as an implicit measure, here numbered 0, so the first full measure can
  // still be number 1.
  EXPECT_TRUE(score.contains("<measure number=\"0\" implicit=\"yes\">")) << score.toStdString();
}

TEST(ProjectFileSave, ReplacesAnOlderLongerFileWholeAndMakesMissingFolders) {
  const QString folder = ScratchPath("made/deeper");
  // Removes the upper folder too, so the save has to create both levels.
  QDir(ScratchPath("made")).removeRecursively();
  const QString path = folder + "/song.pvxd";
  ASSERT_TRUE(SaveJob(MakeFixtureJob(0.1), path));
  const std::vector<uint8_t> first = ReadBytes(path);
  // The filler is twice as long as a real project. A save that only wrote over the start would
  // leave the double size and a last byte of 0xAB, which the two checks at the end would catch.
  WriteBytes(path, std::vector<uint8_t>(first.size() * 2, 0xAB));
  ASSERT_TRUE(SaveJob(MakeFixtureJob(0.1), path));
  const std::vector<uint8_t> second = ReadBytes(path);
  EXPECT_EQ(second.size(), first.size() + 0);
  EXPECT_EQ(second.back(), first.back());
}

TEST(ProjectFileSave, FailuresReturnFalseAndKeepWhatWasThere) {
  // A folder of that name: nothing is written and the folder stays.
  const QString folder = ScratchPath("a-folder.pvxd");
  QDir().mkpath(folder);
  EXPECT_FALSE(SaveJob(MakeFixtureJob(0.1), folder));
  EXPECT_TRUE(QFileInfo(folder).isDir());
  // An empty path is refused as well.
  EXPECT_FALSE(SaveJob(MakeFixtureJob(0.1), QString()));

  // Audio that cannot be compressed is reported and the previous project survives.
  const QString path = ScratchPath("keep.pvxd");
  ASSERT_TRUE(SaveJob(MakeFixtureJob(0.1), path));
  const std::vector<uint8_t> before = ReadBytes(path);
  auto broken = MakeFixtureJob(0.1);
  // A sample rate of zero makes the audio encoding fail while the rest of the job stays usable.
  broken->sample_rate = 0.0;
  std::vector<std::string> messages;
  EXPECT_FALSE(SaveJob(broken, path, &messages));
  // The whole list is compared, so the failure must be reported exactly once and with no other
  // message.
  EXPECT_EQ(messages, std::vector<std::string>{"PVXD_WRITE_AUDIO_FAILED"});
  // This would fail if the save emptied the target before the encoding had succeeded.
  EXPECT_EQ(ReadBytes(path), before);
}

// A job whose record opening would refuse is not written: the file that opens stays.
TEST(ProjectFileSave, WhatOpeningWouldRefuseNeverReplacesAFile) {
  // Each entry pairs a name for the failure output with a change to a fresh fixture job. The last
  // two differ from the fixture's 44100 Hz stereo in one property each: 48000 Hz with two
  // channels, then 44100 Hz with one.
  const std::vector<std::pair<const char*, std::function<void(TranscriptionJob&)>>> cases = {
      {"stop before start", [](TranscriptionJob& j) { j.stop_time = j.start_time - 0.05; }},
      {"a beat that skips a count", [](TranscriptionJob& j) { j.beats[1].number = 3; }},
      {"a beat list that ends inside a measure", [](TranscriptionJob& j) { j.beats.back().number = 2; }},
      {"a beat before the one it follows", [](TranscriptionJob& j) { j.beats[2].time = 0.25; }},
      {"a time-signature top of -1",
       [](TranscriptionJob& j) { j.beats[0].time_signature_top = -1; }},
      {"a tempo of -1", [](TranscriptionJob& j) { j.beats[0].tempo = -1; }},
      {"a key of 2^31-1", [](TranscriptionJob& j) { j.beats[0].key_signature = 2147483647; }},
      {"a start of -2,147,483.648 s", [](TranscriptionJob& j) { j.start_time = -2147483.648; }},
      {"a stop 200,000 s past the audio", [](TranscriptionJob& j) { j.stop_time = 200000.0; }},
      // A kept stream must be the job's audio: the reader refuses one of another shape.
      {"a kept stream at another rate", [](TranscriptionJob& j) { j.encoded_audio = StreamAt(48000, 2); }},
      {"a kept stream of other channels", [](TranscriptionJob& j) { j.encoded_audio = StreamAt(44100, 1); }},
  };
  const QString path = ScratchPath("readable.pvxd");
  // The unchanged fixture saves, so a refusal in the loop comes from the change made there.
  ASSERT_TRUE(SaveJob(MakeFixtureJob(0.1), path));
  const std::vector<uint8_t> before = ReadBytes(path);
  for (const auto& [name, change] : cases) {
    auto job = MakeFixtureJob(0.1);
    change(*job);
    EXPECT_FALSE(SaveJob(job, path)) << name;
    // Checked after every case, so the first name reported is the case that touched the file.
    EXPECT_EQ(ReadBytes(path), before) << name;
  }
  EXPECT_FALSE(LoadProject(path).job->cancelled);
}

// A stream that opening resamples or folds no longer holds the job's audio: saved again, the
// file must still open, with the audio it had.
TEST(ProjectFileSave, AudioThatOpeningConvertsSavesAFileThatOpensAgain) {
  struct Case {
    int32_t rate, channels;
  };
  // The cases separate the conversions: 22050 Hz mono needs only resampling, and 44100 Hz with
  // three channels needs only folding.
  for (const Case& c : {Case{48000, 2}, Case{22050, 1}, Case{8000, 2}, Case{44100, 3}}) {
    // Adds the rate and channel count to any failure in this round, including one raised inside a
    // helper.
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
    auto made = JobWithAudioAt(c.rate, c.channels);
    const QString first = ScratchPath("converted.pvxd"), second = ScratchPath("converted-saved.pvxd");
    ASSERT_TRUE(SaveJob(made, first));
    Loaded opened = LoadProject(first);
    ASSERT_FALSE(opened.job->cancelled);
    EXPECT_EQ(opened.job->sample_rate, 44100.0);
    // 0.1 s at 44100 Hz is 4410 frames whatever the source rate: 800 frames at 8000 Hz times
    // 5.5125 is 4410. One frame either way is allowed for rounding in the resampler.
    EXPECT_NEAR(opened.job->frame_count, 4410, 1);
    ASSERT_TRUE(SaveJob(opened.job, second));
    Loaded reopened = LoadProject(second);
    // Comparing with an empty list, not calling empty(), prints the messages when the check fails.
    EXPECT_EQ(reopened.messages, std::vector<std::string>{});
    EXPECT_FALSE(reopened.job->cancelled);
    // The comparison is with the first opening, not with the job as made: the conversion happens
    // once and a second round must not change the shape again.
    EXPECT_EQ(reopened.job->frame_count, opened.job->frame_count);
    EXPECT_EQ(reopened.job->channel_count, opened.job->channel_count);
  }
}

// With t = (m - min) / (max - min), the byte is 255 * log2(1 + t), rounded. For 0.25 between 0 and
// 1 that is 255 * 0.3219 = 82.1, stored as 82. For 2 between 1 and 3, t is 0.5 and the byte 149.
TEST(ProjectFileRecord, SpectrogramBytesFollowTheLogarithmicScale) {
  struct Case {
    float min, max;
    std::vector<float> magnitudes;
    std::vector<uint8_t> bytes;
  };
  // In the last case min equals max, so there is no range to divide by and the bytes are 0.
  const std::vector<Case> cases = {
      {0.0f, 1.0f, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, {0, 82, 149, 206, 255}},
      {1.0f, 3.0f, {1.0f, 2.0f, 3.0f}, {0, 149, 255}},
      {2.0f, 2.0f, {2.0f, 2.0f}, {0, 0}},
  };
  for (const Case& c : cases) {
    auto job = MakeFixtureJob(0.05);
    Spectrogram& s = job->spectrogram;
    s.data = {c.magnitudes};
    s.min_level = c.min;
    s.max_level = c.max;
    PvxdRecord record;
    Pvxd().FillRecord(job, record);
    EXPECT_EQ(record.spectrogram_bytes, c.bytes);
  }
  auto compact = MakeFixtureJob(0.05);
  // A compact project leaves out the spectrogram, and the fields that describe its scale stay at
  // zero with it.
  compact->compact_project = true;
  PvxdRecord record;
  EXPECT_TRUE(Pvxd().FillRecord(compact, record));
  EXPECT_TRUE(record.spectrogram_bytes.empty());
  EXPECT_EQ(record.bins_per_key, 0.0);
  EXPECT_EQ(record.high_level, 0.0);
}

TEST(ProjectFileRecord, AudioIsKeptOrEncodedAsTheJobAsks) {
  auto kept = MakeFixtureJob(0.05);
  // These three bytes are no Vorbis stream, so getting them back shows that a kept stream is
  // copied without being decoded or encoded.
  kept->encoded_audio = {1, 2, 3};
  kept->mono_audio = true;
  PvxdRecord record;
  EXPECT_TRUE(Pvxd().FillRecord(kept, record));
  EXPECT_EQ(record.audio_bytes, (TaggedBytes{1, 2, 3}));
  // The wish for mono does not apply to a kept stream: the channel count has to describe the bytes
  // that are stored.
  EXPECT_EQ(record.channel_count, 2);

  auto mono = MakeFixtureJob(0.05);
  mono->mono_audio = true;
  PvxdRecord mono_record;
  EXPECT_TRUE(Pvxd().FillRecord(mono, mono_record));
  EXPECT_EQ(mono_record.channel_count, 1);
  EXPECT_EQ(mono_record.sample_rate, 44100);
  const QString path = ScratchPath("mono.pvxd");
  // Writes the record directly, without Save, so that loading reads exactly the record checked
  // above.
  WriteBytes(path, WritePvxdRecord(mono_record));
  Loaded loaded = LoadProject(path);
  EXPECT_FALSE(loaded.job->cancelled);
  EXPECT_EQ(loaded.job->channel_count, 1);
  // Folding to mono halves the number of samples but not the number of frames.
  EXPECT_EQ(loaded.job->frame_count, mono->frame_count);
}

TEST(ProjectFileRecord, AudioEncodedBesideTheAnalysisIsTheOneStored) {
  auto job = MakeFixtureJob(2.0);
  Pvxd::StartAudioEncoding(*job);
  // A valid future is the sign that an encoding was started.
  ASSERT_TRUE(job->early_audio.valid());
  PvxdRecord record;
  EXPECT_TRUE(Pvxd().FillRecord(job, record));
  // The result is read here after FillRecord has run, and the job is filled again below, so the
  // future must allow more than one read.
  const std::vector<uint8_t>& early = job->early_audio.get();
  ASSERT_FALSE(early.empty());
  EXPECT_EQ(record.audio_bytes, TaggedBytes(early.begin(), early.end()));
  EXPECT_EQ(record.channel_count, 2);
  // It loads back as the job's audio.
  const QString path = ScratchPath("early.pvxd");
  WriteBytes(path, WritePvxdRecord(record));
  Loaded loaded = LoadProject(path);
  EXPECT_FALSE(loaded.job->cancelled);
  EXPECT_EQ(loaded.job->channel_count, 2);
  EXPECT_EQ(loaded.job->frame_count, job->frame_count);

  // Mono asked for after the encoding began: that stream has the wrong channels.
  job->mono_audio = true;
  PvxdRecord mono;
  EXPECT_TRUE(Pvxd().FillRecord(job, mono));
  EXPECT_EQ(mono.channel_count, 1);
  EXPECT_NE(mono.audio_bytes, record.audio_bytes);

  // A cancelled job stops its encoding; saving it anyway encodes afresh.
  auto cancelled = MakeFixtureJob(2.0);
  // Cancelled before the encoding starts, so the result is empty without depending on timing.
  cancelled->Cancel(cancelled);
  Pvxd::StartAudioEncoding(*cancelled);
  EXPECT_TRUE(cancelled->early_audio.get().empty());
  PvxdRecord fresh;
  EXPECT_TRUE(Pvxd().FillRecord(cancelled, fresh));
  // An empty early result counts as no stream at all. Storing it would give a project without
  // audio.
  EXPECT_FALSE(fresh.audio_bytes.empty());

  // A stream kept from a project file is never encoded again.
  auto kept = MakeFixtureJob(0.05);
  kept->encoded_audio = {1, 2, 3};
  Pvxd::StartAudioEncoding(*kept);
  // Only valid() is asked, because calling get() on a future without a result is not allowed.
  EXPECT_FALSE(kept->early_audio.valid());
}

// Decoding gives min + (max - min) * (2^(b / 255) - 1). For byte 128 between 0 and 1 that is
// 2^0.50196 - 1, about 0.41614.
TEST(ProjectFileRecord, DecodeAmplitudesInvertsTheByteScale) {
  Pvxd pvxd;
  // The output starts with too many rows and a first row that is too long, so the call has to
  // shrink both and replace the old values.
  std::vector<std::vector<float>> out = {{9.0f, 9.0f, 9.0f, 9.0f}, {9.0f}, {9.0f}, {9.0f}};
  pvxd.DecodeAmplitudes(1, 3, {0, 128, 255}, 0.0f, 1.0f, out);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].size(), 3u);
  EXPECT_FLOAT_EQ(out[0][0], 0.0f);
  EXPECT_FLOAT_EQ(out[0][1], 0.41613695f);
  EXPECT_FLOAT_EQ(out[0][2], 1.0f);
  pvxd.DecodeAmplitudes(1, 2, {0, 255}, 1.0f, 3.0f, out);
  EXPECT_FLOAT_EQ(out[0][1], 3.0f);
  // With max below min the range counts as empty and the result is min, here 5, even for byte 255.
  pvxd.DecodeAmplitudes(1, 1, {255}, 5.0f, 4.0f, out);
  EXPECT_FLOAT_EQ(out[0][0], 5.0f);
  // Three rows of no columns still give three rows, each empty.
  pvxd.DecodeAmplitudes(3, 0, {}, 0.0f, 1.0f, out);
  EXPECT_EQ(out.size(), 3u);
  // Two rows of two need four bytes. With three, the call throws rather than reading past the end.
  EXPECT_THROW(pvxd.DecodeAmplitudes(2, 2, {1, 2, 3}, 0.0f, 1.0f, out), std::out_of_range);
}
