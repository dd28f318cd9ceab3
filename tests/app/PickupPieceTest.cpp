// A rendered piano piece that opens with a pickup: three notes before the first beat, which
// is where a beat detector puts it. The notes are found in the audio by the note network and
// written by both score writers; every written note must lie where it sounds.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/notes/Notes.h"
#include "engine/spectrogram/AutoFocusSpectrogram.h"
#include "formats/midi/MidiExport.h"
#include "formats/midi/MidiTimeBase.h"
#include "formats/midifile/MidiFile.h"
#include "formats/sheet/SheetMusic.h"
#include "model/job/TranscriptionJob.h"
#include "params/NoteNetWeights.h"
#include "tests/formats/MusicXmlValidation.h"
#include "tests/formats/ScoreChecks.h"
#include "tests/formats/XmlTree.h"
#include "tests/params/RenderedPiece.h"

namespace {

constexpr double kBeat = 0.6;        // 100 quarter notes per minute, in 4/4
constexpr double kFirstBeat = 0.7;   // the first downbeat; the pickup begins a beat earlier
constexpr int kBars = 3;
constexpr double kTolerance = 0.05;  // seconds

struct PieceNote {
  double onset;
  int midi_key;
  double seconds;
};

// F#5 over C#3 and G5 as eighths before the first beat, then three bars of melody over bass.
std::vector<PieceNote> PieceNotes() {
  std::vector<PieceNote> notes = {{0.1, 78, 0.28}, {0.1, 49, 0.28}, {0.4, 79, 0.28}};
  const int melody[kBars][4] = {{81, 78, 74, 76}, {73, 76, 81, 79}, {78, 78, 74, 74}};
  const int bass[kBars] = {50, 45, 50};
  for (int bar = 0; bar < kBars; ++bar) {
    const double downbeat = kFirstBeat + bar * 4 * kBeat;
    notes.push_back({downbeat, bass[bar], 4 * kBeat - 0.1});
    for (int beat = 0; beat < 4; ++beat) {
      if (bar == kBars - 1 && beat % 2 == 1) continue;  // halves in the last bar
      const double length = bar == kBars - 1 ? 2 * kBeat : kBeat;
      notes.push_back({downbeat + beat * kBeat, melody[bar][beat], length - 0.05});
    }
  }
  return notes;
}

bool WriteMidi(const std::vector<PieceNote>& notes, const std::string& path) {
  midifile::MidiFile file;
  const int tpq = 480;
  file.SetTicksPerQuarterNote(tpq);
  file.AddTempo(0, 0, 60.0 / kBeat);
  file.AddTimeSignature(0, 0, 4, 4);
  file.AddProgramChange(0, 0, 0, 0);
  const auto tick = [&](double seconds) { return int(std::lround(seconds / kBeat * tpq)); };
  for (const PieceNote& note : notes) {
    file.AddNoteOn(0, tick(note.onset), 0, note.midi_key, 90);
    file.AddNoteOff(0, tick(note.onset + note.seconds), 0, note.midi_key, 0);
  }
  file.SortTracks();
  std::ofstream out(path, std::ios::binary);
  return file.Write(out) && out.good();
}

// The beats of the piece from its first downbeat on, the pickup left without a beat.
std::vector<Beat> PieceBeats() {
  std::vector<Beat> beats;
  for (int i = 0; i < kBars * 4; ++i) beats.emplace_back(i % 4 + 1, kFirstBeat + i * kBeat);
  beats.front() = Beat(1, kFirstBeat, 4, 4, 100);
  beats.emplace_back(1, kFirstBeat + kBars * 4 * kBeat);
  return beats;
}

// Each true note against the written notes of its key: how many have none within the
// tolerance, and the three pickup notes' worst distance (large when one has none at all).
struct Placement {
  double worst_pickup = 0.0;
  int missing = 0;
};

Placement Place(const std::vector<PieceNote>& truth, const std::vector<std::pair<double, int>>& written) {
  Placement placement;
  for (size_t i = 0; i < truth.size(); ++i) {
    double nearest = 1e9;
    for (const auto& [time, midi_key] : written)
      if (midi_key == truth[i].midi_key) nearest = std::min(nearest, std::abs(time - truth[i].onset));
    if (nearest > kTolerance) ++placement.missing;
    if (i < 3) placement.worst_pickup = std::max(placement.worst_pickup, nearest);
  }
  return placement;
}

std::vector<std::pair<double, int>> DetectedNotes(const TranscriptionJob& job) {
  std::vector<std::pair<double, int>> detected;
  for (const Note& note : job.note_data.NotesCopy()) detected.emplace_back(note.start_time, note.key + 21);
  return detected;
}

// The true notes the network found, pickup first: the writers must place every one of them.
std::vector<PieceNote> FoundNotes(const TranscriptionJob& job) {
  std::vector<PieceNote> found;
  for (const PieceNote& note : PieceNotes())
    if (Place({note}, DetectedNotes(job)).missing == 0) found.push_back(note);
  return found;
}

// Note-on times of a written MIDI file in the audio's seconds: the file's first bar of the
// music's 4/4 begins at the first beat.
std::vector<std::pair<double, int>> MidiNoteTimes(const QString& path, bool counts_from_start) {
  midifile::MidiFile file;
  std::vector<std::pair<double, int>> times;
  if (!file.Read(path.toStdString())) return times;
  file.DoTimeAnalysis();
  double offset = 0.0;  // constant tempo counts seconds from the job's start time, 0 here
  if (!counts_from_start) {
    offset = 1e9;
    for (const midifile::MidiEvent& event : file.Track(0))
      if (event.MetaType() == 0x58 && event.bytes.size() > 3 && event.bytes[3] == 4) {
        offset = kFirstBeat - event.seconds;
        break;
      }
  }
  for (int track = 0; track < file.TrackCount(); ++track)
    for (const midifile::MidiEvent& event : file.Track(track))
      if (event.IsNoteOn()) times.emplace_back(event.seconds + offset, event.Key());
  return times;
}

class PickupPiece : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    const std::string midi = folder_->filePath("pickup.mid").toStdString();
    const std::string wav = folder_->filePath("pickup.wav").toStdString();
    std::vector<float> mono;
    if (!WriteMidi(PieceNotes(), midi)) {
      why_ = "could not write " + midi;
      return;
    }
    if (!renderedpiece::RenderMidi(midi, wav, why_) || !renderedpiece::LoadMono(wav, mono, why_)) return;

    InitNoteNetWeights();
    job_ = new std::shared_ptr<TranscriptionJob>(std::make_shared<TranscriptionJob>(nullptr, nullptr));
    TranscriptionJob& job = **job_;
    job.mono = mono;
    job.sample_rate = 44100.0;
    job.thread_count = 4;
    job.stop_time = mono.size() / 44100.0;
    job.audio_ready = true;
    job.beats = PieceBeats();
    job.beats_analyzer.UpdateMeasures();
    AutoFocusSpectrogram spectrogram;
    spectrogram.Run(*job_);
    Notes notes(NoteNetProgramSupply());
    notes.SetGpuLibraryPath("");
    notes.FindNotes(*job_);
  }

  static void TearDownTestSuite() {
    delete job_;
    job_ = nullptr;
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    if (job_ == nullptr) GTEST_SKIP() << why_;
    ASSERT_FALSE((*job_)->cancelled);
    // Every test here needs the pickup found, so that it comes first among the found notes.
    ASSERT_LE(Place(PieceNotes(), DetectedNotes(**job_)).worst_pickup, kTolerance)
        << "the note network missed the pickup";
  }

  static QTemporaryDir* folder_;
  static std::shared_ptr<TranscriptionJob>* job_;
  static std::string why_;
};

QTemporaryDir* PickupPiece::folder_ = nullptr;
std::shared_ptr<TranscriptionJob>* PickupPiece::job_ = nullptr;
std::string PickupPiece::why_;

}  // namespace

TEST_F(PickupPiece, TheDetectedNotesSoundWhereThePieceHasThem) {
  // What the writers are judged against: the network finds the pickup where it sounds, and
  // nearly every other note.
  const Placement found = Place(PieceNotes(), DetectedNotes(**job_));
  EXPECT_LE(found.worst_pickup, kTolerance);
  EXPECT_LE(found.missing, 3) << "of " << PieceNotes().size();
}

TEST_F(PickupPiece, EveryMidiTimingKeepsThePickupBeforeTheFirstBeat) {
  struct Case {
    int tempo_mode;
    bool rounded;
  };
  const Case cases[] = {{MIDI_TEMPO_ANNOTATED, false}, {MIDI_TEMPO_ANNOTATED, true},
                        {MIDI_TEMPO_AUTO, false},      {MIDI_TEMPO_AUTO, true},
                        {MIDI_TEMPO_CONSTANT, false},  {MIDI_TEMPO_CONSTANT, true}};
  TranscriptionJob& job = **job_;
  const ExportSettings saved = job.export_settings;
  for (const Case& c : cases) {
    SCOPED_TRACE("tempo mode " + std::to_string(c.tempo_mode) + (c.rounded ? ", rounded" : ""));
    job.export_settings.midi_tempo = c.tempo_mode;
    job.export_settings.midi_use_rounded_timing = c.rounded;
    const QString path = folder_->filePath("written.mid");
    job.output_paths[TranscriptionJob::kSlotMidi] = path;
    ASSERT_TRUE(MidiExport(*job_, nullptr));
    const Placement placed = Place(FoundNotes(job), MidiNoteTimes(path, c.tempo_mode == MIDI_TEMPO_CONSTANT));
    EXPECT_LE(placed.worst_pickup, kTolerance);
    EXPECT_EQ(placed.missing, 0);
  }
  job.export_settings = saved;
}

TEST_F(PickupPiece, TheScoreOpensWithAPickupMeasure) {
  SheetMusic writer(*job_);
  const QByteArray text = writer.ScoreText();
  const testxml::SchemaCheck schema = testxml::ValidateMusicXml(text);
  EXPECT_TRUE(schema.valid) << schema.messages.toStdString();

  const testxml::XmlNode score = testxml::ParseXml(text);
  const testxml::XmlNode* part = score.Child("part");
  ASSERT_NE(part, nullptr) << text.toStdString();
  const std::vector<const testxml::XmlNode*> measures = part->Children("measure");
  ASSERT_EQ(measures.size(), size_t(kBars + 1));
  EXPECT_EQ(measures[0]->attributes.value("implicit"), "yes");
  EXPECT_EQ(measures[0]->attributes.value("number"), "0");
  EXPECT_EQ(measures[1]->attributes.value("number"), "1");
  EXPECT_FALSE(measures[1]->attributes.contains("implicit"));
  // The pickup shows the time signature of the music, which its next measure does not repeat.
  EXPECT_EQ(measures[0]->Text("attributes/time/beats"), "4");
  EXPECT_FALSE(measures[1]->Has("attributes/time"));

  const int divisions = measures[0]->Text("attributes/divisions").toInt();
  ASSERT_GT(divisions, 0);
  std::vector<int64_t> lengths(kBars + 1, 4 * divisions);
  lengths[0] = divisions;  // one beat of pickup
  const scorechecks::ScoreWalk walk = scorechecks::WalkScore(score, lengths, 2);
  EXPECT_TRUE(walk.errors.empty()) << walk.errors.front();

  // The first counted measure begins on the first beat.
  std::vector<std::pair<double, int>> written;
  for (const auto& [onset, key] : walk.starts)
    written.emplace_back(kFirstBeat + (double(onset) / divisions - 1.0) * kBeat, key + 21);
  const Placement placed = Place(FoundNotes(**job_), written);
  EXPECT_LE(placed.worst_pickup, kTolerance);
  EXPECT_EQ(placed.missing, 0);
}
