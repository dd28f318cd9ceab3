// MIDI import: the rendered audio's length and content, titles, the job's range, the notes
// kept or dropped, files too long to render, and a write-then-read round trip.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "formats/midi/MidiExport.h"
#include "formats/midi/MidiImport.h"
#include "formats/midi/MidiTimeBase.h"
#include "formats/midifile/MidiFile.h"
#include "model/job/TranscriptionJob.h"
#include "tests/formats/MidiTestHelpers.h"

using midifile::MidiFile;

namespace {

constexpr int kRate = 44100;
constexpr int kTicksPerSecond = 240;  // 120 ticks per quarter at 120 per minute

// A 0.2 s piano sample for key 39 (MIDI 60) only, in the running test's folder.
QString TinySamplePrefix() {
  const QString prefix = miditest::ScratchFolder() + "/piano_key_";
  AudioClip clip;
  clip.sample_rate = kRate;
  clip.channel_count = 1;
  clip.frame_count = kRate / 5;
  for (int f = 0; f < clip.frame_count; ++f)
    clip.samples.push_back(static_cast<int16_t>(20000 * std::sin(2 * M_PI * 262 * f / kRate)));
  std::vector<uint8_t> ogg;
  EXPECT_TRUE(clip.EncodeOggVorbis(0.4f, ogg));
  QFile file(prefix + "39.ogg");
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(reinterpret_cast<const char*>(ogg.data()), static_cast<qint64>(ogg.size()));
  return prefix;
}

// Middle C from start to stop seconds in a file of its own.
std::string NotesFile(const std::vector<std::pair<double, double>>& notes, int key = 60) {
  MidiFile f;
  for (const auto& [start, stop] : notes) {
    f.AddNoteOn(0, static_cast<int>(start * kTicksPerSecond + 0.5), 0, key, 100);
    f.AddNoteOff(0, static_cast<int>(stop * kTicksPerSecond + 0.5), 0, key, 0);
  }
  f.SortTracks();
  return f.ToBytes();
}

struct Imported {
  std::shared_ptr<TranscriptionJob> job;
  bool ok = false;
  std::vector<std::string> messages;
};

Imported Import(const std::string& bytes, const QString& file_name, const QString& prefix,
                const std::function<void(TranscriptionJob&)>& setup = {}) {
  Imported out;
  out.job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  out.job->input_filename = miditest::WriteScratchFile(file_name, bytes);
  if (setup) setup(*out.job);
  out.ok = MidiImport(prefix, kRate, out.job,
                      [&](const std::string& text, bool) { out.messages.push_back(text); });
  return out;
}

bool Silent(const std::vector<int16_t>& samples, size_t from, size_t to) {
  return std::all_of(samples.begin() + from, samples.begin() + to, [](int16_t v) { return v == 0; });
}

}  // namespace

TEST(MidiImport, AFileWithoutPlayableNotesGivesTwoTenthsOfSilence) {
  MidiFile drums;
  drums.AddNoteOn(0, 0, 9, 38, 100);   // percussion channel
  drums.AddNoteOn(0, 10, 0, 110, 100);  // above the piano
  {
    const Imported r = Import(drums.ToBytes(), "my_first_song.mid", "/nonexistent/piano_key_");
    ASSERT_TRUE(r.ok);
    const TranscriptionJob& job = *r.job;
    EXPECT_EQ(job.frame_count, 8820);
    EXPECT_DOUBLE_EQ(job.duration, 0.2);
    EXPECT_EQ(job.channel_count, 1);
    EXPECT_EQ(job.samples.size(), 8820u);
    EXPECT_TRUE(Silent(job.samples, 0, job.samples.size()));
    EXPECT_EQ(job.mono.size(), 8820u);
    EXPECT_TRUE(job.audio_ready);
    EXPECT_TRUE(job.note_data.NotesCopy().empty());
    EXPECT_EQ(job.title, "My First Song");
    EXPECT_EQ(job.sheet_title, "My First Song");
    EXPECT_TRUE(r.messages.empty());
  }
  EXPECT_EQ(Import(drums.ToBytes(), "a_minor_waltz.live.mid", "/nonexistent/piano_key_").job->title,
            "a Minor Waltz");
}

// A score of the notes before the damage would pass for a transcription: nothing is made.
TEST(MidiImport, AFileThatCannotBeReadIsReportedAndCancelsTheJob) {
  const std::string whole = NotesFile({{0.5, 1.0}, {1.5, 2.0}});
  const std::pair<const char*, std::string> cases[] = {
      {"empty", std::string()},
      {"no header", whole.substr(14)},
      {"cut-off track", whole.substr(0, whole.size() - 6)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const Imported r = Import(bytes, "damaged.mid", "/nonexistent/piano_key_");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.job->cancelled);
    EXPECT_TRUE(r.job->note_data.NotesCopy().empty());
    EXPECT_FALSE(r.job->audio_ready);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].find("damaged.mid"), std::string::npos) << r.messages[0];
  }
}

TEST(MidiImport, TheRenderingSpansTheShiftedNotesAndSoundsEachFromItsStart) {
  const QString prefix = TinySamplePrefix();
  const std::string bytes = NotesFile({{2.0, 2.05}, {9.5, 10.0}});
  const Imported r = Import(bytes, "song.mid", prefix);
  ASSERT_TRUE(r.ok);
  const TranscriptionJob& job = *r.job;
  EXPECT_EQ(job.frame_count, 361620);  // 0.1 s + 8.0 s + 0.1 s
  ASSERT_EQ(job.samples.size(), 361620u);
  EXPECT_TRUE(Silent(job.samples, 0, 4410));
  EXPECT_FALSE(Silent(job.samples, 4410, 4410 + 441));
  // The sample rings past the short note's stop (0.15 s) and then ends.
  EXPECT_FALSE(Silent(job.samples, 4410 + 4410, 4410 + 8000));
  EXPECT_TRUE(Silent(job.samples, 4410 + 8820 + 100, 335160));
  EXPECT_FALSE(Silent(job.samples, 335160, 335160 + 441));  // second note at 7.6 s
  const auto peak = *std::max_element(job.samples.begin(), job.samples.end());
  EXPECT_NEAR(peak, 20000 * 100 * 0.5 / 127, 1500);  // volume 100 at gain 0.5
  ASSERT_EQ(job.note_data.NotesCopy().size(), 2u);  // find_notes keeps them

  const Imported length = Import(bytes, "song.mid", prefix, [](TranscriptionJob& j) { j.print_audio_length = true; });
  EXPECT_TRUE(length.job->cancelled);
  EXPECT_DOUBLE_EQ(length.job->duration, 361620.0 / kRate);
}

TEST(MidiImport, TheRangeCutsTheRenderingAndNotesCanBeDropped) {
  const QString prefix = TinySamplePrefix();
  // Shifted to 0.1 s, 7.0 s and 21.0 s; the file ends 0.1 s after 21.5 s.
  const std::string bytes = NotesFile({{1.0, 1.5}, {7.9, 8.0}, {21.9, 22.4}});
  const Imported r = Import(bytes, "range.mid", prefix, [](TranscriptionJob& job) {
    job.whole_song = false;
    job.start_time = 5.0;
    job.stop_time = 20.0;
  });
  ASSERT_TRUE(r.ok);
  const TranscriptionJob& job = *r.job;
  EXPECT_NEAR(job.duration, 15.0, 1e-3);
  EXPECT_DOUBLE_EQ(job.start_time, 5.0);
  EXPECT_TRUE(Silent(job.samples, 0, 88200));
  EXPECT_FALSE(Silent(job.samples, 88200, 88200 + 441));  // the note at 7.0 s
  const std::vector<Note> kept = job.note_data.NotesCopy();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NEAR(kept[0].start_time, 7.0, 1e-9);

  const Imported no_notes = Import(bytes, "range.mid", prefix, [](TranscriptionJob& j) { j.find_notes = false; });
  EXPECT_TRUE(no_notes.job->note_data.NotesCopy().empty());
  EXPECT_TRUE(no_notes.job->note_data.CandidatesCopy().empty());
  EXPECT_FALSE(Silent(no_notes.job->samples, 4410, 4410 + 441));
}

TEST(MidiImport, NotesTooLongToRenderCancelTheJobWithoutAllocating) {
  // Two notes 16.8 hours apart: a few bytes that would ask for gigabytes of audio.
  MidiFile f;
  f.AddTempo(0, 0, 0.1);  // the slowest tempo a file holds, 16.8 s per quarter note
  f.AddNoteOn(0, 0, 0, 60, 100);
  f.AddNoteOn(0, 3600 * 120, 0, 62, 100);
  const Imported r = Import(f.ToBytes(), "long.mid", "/nonexistent/piano_key_");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.job->cancelled);
  EXPECT_TRUE(r.job->samples.empty());
  EXPECT_FALSE(r.job->audio_ready);
  EXPECT_TRUE(r.job->note_data.NotesCopy().empty());
  EXPECT_EQ(r.messages.size(), 1u);
}

TEST(MidiImport, WhatTheExportWritesReadsBackAsTheSameNotes) {
  std::vector<Beat> beats;
  for (int i = 0; i < 16; ++i) beats.emplace_back(i % 4 + 1, 0.5 * i);
  beats.front() = Beat(1, 0.0, 4, 4, 120);
  beats.emplace_back(1, 8.0);
  auto source = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  source->beats = beats;
  source->beats_analyzer.UpdateMeasures();
  source->export_settings.midi_tempo = MIDI_TEMPO_ANNOTATED;
  source->export_settings.midi_use_rounded_timing = true;
  std::vector<Note> notes;
  for (auto [key, start, stop, volume] : std::vector<std::tuple<int, double, double, int>>{
           {39, 1.0, 1.5, 100}, {43, 1.0, 2.0, 80}, {0, 2.25, 2.5, 1}, {87, 6.0, 7.5, 127}}) {
    Note note(key, start, stop);
    note.volume = volume;
    notes.push_back(note);
  }
  source->note_data.SetNotes({}, notes);
  const QString path = miditest::ScratchFolder() + "/round_trip.mid";
  source->output_paths[TranscriptionJob::kSlotMidi] = path;
  ASSERT_TRUE(MidiExport(source, {}));

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const Imported r = Import(file.readAll().toStdString(), "round_trip.mid", "/nonexistent/piano_key_");
  const std::vector<Note> read = r.job->note_data.NotesCopy();
  ASSERT_EQ(read.size(), notes.size());
  for (size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i].key, notes[i].key);
    EXPECT_EQ(read[i].volume, notes[i].volume);
    EXPECT_NEAR(read[i].start_time, notes[i].start_time - 1.0 + 0.1, 1e-9);
    EXPECT_NEAR(read[i].stop_time, notes[i].stop_time - 1.0 + 0.1, 1e-9);
  }
}

TEST(MidiImport, ANoteOfHoursIsRefusedBeforeItIsRendered) {
  // 2.65 hours: within what can be rendered, but the analysis after the render would need
  // far more memory than any machine has at this thread count.
  const Imported r = Import(NotesFile({{0.0, 2.65 * 3600}}), "one long note.mid",
                            "/nonexistent/piano_key_",
                            [](TranscriptionJob& job) { job.thread_count = 4096; });
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.job->cancelled);
  EXPECT_TRUE(r.job->samples.empty());
  EXPECT_EQ(r.messages.size(), 1u);
}
