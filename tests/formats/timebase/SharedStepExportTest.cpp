// Beat edits that put two notes of one key on one grid step, exported as MusicXML and as MIDI:
// every note of the job is written in both, on a step of its own, or the writer's notice names
// it with its measure. The scores are checked against the schema and for full measures.
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "formats/midi/MidiExport.h"
#include "formats/midi/MidiNoteReader.h"
#include "formats/midifile/MidiFile.h"
#include "formats/sheet/SheetMusic.h"
#include "model/job/TranscriptionJob.h"
#include "model/language/StringsProvider.h"
#include "tests/common/TestPaths.h"
#include "tests/formats/MidiTestHelpers.h"
#include "tests/formats/MusicXmlValidation.h"
#include "tests/formats/ScoreChecks.h"
#include "tests/formats/XmlTree.h"

namespace {

constexpr int kC4 = 39;
constexpr int kD4 = 41;
constexpr int kE4 = 43;
constexpr int kG4 = 46;

// The program's English texts, so that a notice reads as the user reads it.
class EnglishTexts : public StringsProvider {
 public:
  EnglishTexts() {
    QFile file(testpaths::SourceDir() + "/resources/languages/English.json");
    if (file.open(QIODevice::ReadOnly)) strings_->LoadJson(file.readAll().toStdString());
  }
  std::shared_ptr<const partivox_strings::Strings> Snapshot() const override { return strings_; }

 private:
  std::shared_ptr<partivox_strings::Strings> strings_ = std::make_shared<partivox_strings::Strings>();
};

const EnglishTexts& Texts() {
  static const EnglishTexts texts;
  return texts;
}

struct NoteSpec {
  int key;
  double start;  // seconds
  double stop;   // seconds; 0 is an open stop
};

// Three measures of 4/4 at 120 quarter notes per minute, closed by a downbeat at 6 s, with the
// notes placed on them; then `edit` moves beats as the panel's gestures do.
std::shared_ptr<TranscriptionJob> EditedJob(const std::vector<NoteSpec>& notes,
                                            const std::function<void(std::vector<Beat>&)>& edit) {
  auto job = std::make_shared<TranscriptionJob>(&Texts(), nullptr);
  for (int i = 0; i < 12; ++i) job->beats.emplace_back(i % 4 + 1, 0.5 * i);
  job->beats.front() = Beat(1, 0.0, 4, 4, 120);
  job->beats.emplace_back(1, 6.0);
  job->beats_analyzer.UpdateMeasures();
  std::vector<Note> list;
  for (const NoteSpec& spec : notes) {
    Note note(spec.key, spec.start, spec.stop);
    note.probability = Note::kUserProbability;
    list.push_back(note);
  }
  job->note_data.SetNotes({}, list);
  if (edit) {
    edit(job->beats);
    job->beats_analyzer.UpdateMeasures();
    job->note_data.UpdateBeatGrid();
  }
  return job;
}

// Beats 2 to 4 of the first measure moved to 0.01, 0.02 and 0.03 s: its last beat runs to 2 s.
void SqueezeFirstMeasure(std::vector<Beat>& beats) {
  for (int i = 1; i <= 3; ++i) beats[size_t(i)].time = 0.01 * i;
}

// Beats 2 to 4 of the last measure moved to 4.51, 4.52 and 4.53 s: its last beat runs to the
// closing 6 s.
void SqueezeLastMeasure(std::vector<Beat>& beats) {
  for (int i = 1; i <= 3; ++i) beats[size_t(8 + i)].time = 4.5 + 0.01 * i;
}

struct Written {
  std::multiset<std::pair<int64_t, int>> score_starts;  // (division from the first beat, key)
  std::vector<std::string> score_notices;
  std::map<int, std::vector<int32_t>> midi_on_ticks;   // key -> note-on ticks in order
  std::map<int, std::vector<int32_t>> midi_off_ticks;  // key -> note-off ticks in order
  std::vector<std::string> midi_notices;
  std::vector<std::string> midi_overlaps;              // a key that sounds twice at once
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

Written Export(const std::shared_ptr<TranscriptionJob>& job, bool rounded_midi, const std::string& name) {
  Written out;
  const QString folder = miditest::ScratchFolder();
  const QString xml_path = folder + "/" + QString::fromStdString(name) + ".xml";
  {
    SheetMusic writer(job);
    QObject::connect(&writer, &SheetMusic::Notice,
                     [&](const std::string& text) { out.score_notices.push_back(text); });
    EXPECT_TRUE(writer.WriteMusicXml(xml_path));
  }
  const auto check = testxml::ValidateMusicXmlFile(xml_path);
  EXPECT_TRUE(check.valid) << check.messages.toStdString();
  QFile xml(xml_path);
  EXPECT_TRUE(xml.open(QIODevice::ReadOnly));
  const testxml::XmlNode score = testxml::ParseXml(xml.readAll());
  std::vector<int64_t> lengths;
  const std::vector<double>& starts = job->beats_analyzer.measure_starts_;
  const int per_quarter = job->export_settings.smallest_notes_per_quarter;
  for (size_t m = 0; m + 1 < starts.size(); ++m)
    lengths.push_back((std::llround(starts[m + 1] * per_quarter) - std::llround(starts[m] * per_quarter)) * 6);
  const scorechecks::ScoreWalk walk = scorechecks::WalkScore(score, lengths, 2);
  for (const std::string& error : walk.errors) ADD_FAILURE() << error;
  out.score_starts = walk.starts;

  job->export_settings.midi_use_rounded_timing = rounded_midi;
  job->output_paths[TranscriptionJob::kSlotMidi] = folder + "/" + QString::fromStdString(name) + ".mid";
  EXPECT_TRUE(MidiExport(
      job, [](const std::string& text, bool) { ADD_FAILURE() << text; },
      [&](const std::string& text) { out.midi_notices.push_back(text); }));
  midifile::MidiFile file;
  EXPECT_TRUE(file.Read(job->output_paths[TranscriptionJob::kSlotMidi].toStdString()));
  std::map<int, std::vector<midifile::MidiEvent>> by_key;
  for (int track = 0; track < file.TrackCount(); ++track)
    for (const midifile::MidiEvent& event : file.Track(track))
      if (event.IsNoteOn() || event.IsNoteOff()) by_key[event.Key() - 21].push_back(event);
  for (auto& [key, events] : by_key) {
    std::stable_sort(events.begin(), events.end(),
                     [](const midifile::MidiEvent& a, const midifile::MidiEvent& b) { return a.tick < b.tick; });
    int sounding = 0;
    for (const midifile::MidiEvent& event : events) {
      if (event.IsNoteOn()) {
        out.midi_on_ticks[key].push_back(event.tick);
        if (++sounding > 1) out.midi_overlaps.push_back(std::to_string(key) + " at " + std::to_string(event.tick));
      } else {
        out.midi_off_ticks[key].push_back(event.tick);
        --sounding;
      }
    }
  }
  return out;
}

std::vector<int64_t> ScoreStartsOf(const Written& written, int key) {
  std::vector<int64_t> starts;
  for (const auto& [division, k] : written.score_starts)
    if (k == key) starts.push_back(division);
  return starts;
}

std::vector<int32_t> OnTicks(const Written& written, int key) {
  const auto found = written.midi_on_ticks.find(key);
  return found == written.midi_on_ticks.end() ? std::vector<int32_t>() : found->second;
}

std::map<int, int> KeyCounts(const std::vector<NoteSpec>& notes) {
  std::map<int, int> counts;
  for (const NoteSpec& note : notes) ++counts[note.key];
  return counts;
}

}  // namespace

TEST(SharedStepExport, EveryNoteIsWrittenOnAStepOfItsOwnOrNamedAsMerged) {
  struct Case {
    const char* name;
    std::vector<NoteSpec> notes;
    std::function<void(std::vector<Beat>&)> edit;
    int smallest_notes_per_quarter;
    std::vector<int64_t> c4_steps;  // where the score starts the C4s, in grid steps
    std::string merged;             // the notes the notice names; empty for no notice
  };
  // 4 steps per quarter: the squeezed first measure's last beat (grid 12 to 16) has steps of
  // 0.4925 s from 0.03 s, the squeezed last measure's (grid 44 to 48) steps of 0.3675 s from
  // 4.53 s. A start never lies on the closing beat (grid 48).
  const std::vector<Case> cases = {
      {"the later of two on the next step",
       {{kC4, 0.6, 0.0}, {kC4, 0.8, 0.0}, {kC4, 1.1, 0.0}}, SqueezeFirstMeasure, 4, {13, 14, 15}, ""},
      {"three on one step over three steps, the first two shortened",
       {{kC4, 0.8, 1.9}, {kC4, 0.95, 1.9}, {kC4, 1.2, 1.9}, {kE4, 0.8, 0.0}, {kG4, 3.0, 3.5}},
       SqueezeFirstMeasure, 4, {14, 15, 16}, ""},
      {"the key's next note on the next step",
       {{kC4, 0.8, 0.0}, {kC4, 1.1, 0.0}, {kC4, 1.3, 0.0}}, SqueezeFirstMeasure, 4, {14, 15},
       "C4 in measure 1"},
      {"the last step of the song",
       {{kC4, 5.75, 0.0}, {kC4, 5.9, 0.0}, {kE4, 5.0, 0.0}}, SqueezeLastMeasure, 4, {47}, "C4 in measure 3"},
      {"a coarser grid: quarters only",
       {{kC4, 0.0, 0.2}, {kC4, 0.2, 0.45}, {kC4, 0.5, 1.0}, {kC4, 0.7, 1.0}}, nullptr, 1, {0, 1, 2},
       "C4 in measure 1"},
      {"struck together, as a MIDI file doubles a note",
       {{kC4, 1.0, 1.5}, {kC4, 1.0, 1.25}, {kE4, 1.0, 1.5}}, nullptr, 4, {8}, "C4 in measure 1"},
      {"no two on one step",
       {{kC4, 0.6, 0.0}, {kC4, 1.1, 0.0}, {kE4, 1.1, 0.0}}, nullptr, 4, {5, 9}, ""},
  };
  for (const Case& c : cases) {
    for (const bool rounded : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (rounded ? ", notes on the grid" : ", recorded timing"));
      auto job = EditedJob(c.notes, c.edit);
      job->export_settings.smallest_notes_per_quarter = c.smallest_notes_per_quarter;
      const Written out = Export(job, rounded, "case");

      std::vector<int64_t> c4_divisions;
      for (int64_t step : c.c4_steps) c4_divisions.push_back(step * 6);
      EXPECT_EQ(ScoreStartsOf(out, kC4), c4_divisions);
      // Every other note is written, in both files; the merged ones only are missing.
      std::map<int, int> expected = KeyCounts(c.notes);
      expected[kC4] = int(c.c4_steps.size());
      for (const auto& [key, count] : expected) {
        EXPECT_EQ(int(ScoreStartsOf(out, key).size()), count) << "score, key " << key;
        EXPECT_EQ(int(OnTicks(out, key).size()), count) << "MIDI, key " << key;
      }
      // With musical timing the file plays each key once at a time, where the score has it.
      // (Recorded timing starts a note at its onset, which may lie before the grid step that
      // ends the note before it.)
      if (rounded) {
        EXPECT_EQ(Joined(out.midi_overlaps), "");
        const std::vector<int32_t> on = OnTicks(out, kC4);
        const std::vector<int64_t> ticks(on.begin(), on.end());
        EXPECT_EQ(ticks, c4_divisions);
      }

      for (const auto& [notices, file] : {std::make_pair(&out.score_notices, "/case.xml"),
                                          std::make_pair(&out.midi_notices, "/case.mid")}) {
        if (c.merged.empty()) {
          EXPECT_EQ(Joined(*notices), "");
          continue;
        }
        if (notices->size() != 1) {
          ADD_FAILURE() << "one notice for " << file << ", not:\n" << Joined(*notices);
          continue;
        }
        EXPECT_NE(notices->front().find(": " + c.merged + "."), std::string::npos) << notices->front();
        EXPECT_NE(notices->front().find(file), std::string::npos) << "names the file: " << notices->front();
      }
    }
  }
}

TEST(SharedStepExport, MovingANoteLeavesTheOtherKeysAsWritten) {
  // The E4 and G4 of a chord end at the next onset; a C4 moved off the chord's step is no
  // onset of theirs, so the chord is written as it is without the second C4.
  const std::vector<NoteSpec> chord = {{kC4, 0.8, 0.0}, {kE4, 0.8, 0.0}, {kG4, 0.8, 0.0}, {kE4, 2.5, 0.0}};
  std::vector<NoteSpec> with_second = chord;
  with_second.push_back({kC4, 1.0, 0.0});
  const Written alone = Export(EditedJob(chord, SqueezeFirstMeasure), true, "chord");
  const Written both = Export(EditedJob(with_second, SqueezeFirstMeasure), true, "chord_and_second");
  for (int key : {kE4, kG4}) EXPECT_EQ(ScoreStartsOf(both, key), ScoreStartsOf(alone, key)) << key;
  for (int key : {kE4, kG4}) {
    EXPECT_EQ(both.midi_on_ticks.at(key), alone.midi_on_ticks.at(key)) << key;
    EXPECT_EQ(both.midi_off_ticks.at(key), alone.midi_off_ticks.at(key)) << key;
  }
  EXPECT_EQ(ScoreStartsOf(both, kC4), (std::vector<int64_t>{14 * 6, 15 * 6}));
}

TEST(SharedStepExport, ANoteStruckJustAfterAnotherOfItsKeyPlaysWhereTheScoreWritesIt) {
  // A format-0 file at 480 ticks a quarter (120 a minute): C4 struck at ticks 0 and 10, D4
  // held under both. The second C4 rounds to the first one's step and moves to the next.
  midifile::MidiFile source;
  source.SetTicksPerQuarterNote(480);
  source.AddNoteOn(0, 0, 0, 60, 100);
  source.AddNoteOn(0, 0, 0, 62, 100);
  source.AddNoteOff(0, 10, 0, 60, 0);
  source.AddNoteOn(0, 10, 0, 60, 100);
  source.AddNoteOff(0, 480, 0, 60, 0);
  source.AddNoteOff(0, 1920, 0, 62, 0);
  source.SortTracks();
  const std::string bytes = source.ToBytes();
  ASSERT_EQ(miditest::Hex(bytes.substr(8, 6)), "00 00 00 01 01 E0");  // format 0, one track, 480
  const QString path = miditest::WriteScratchFile("struck_twice.mid", bytes);

  for (const bool rounded : {false, true}) {
    SCOPED_TRACE(rounded ? "notes on the grid" : "recorded timing, the default");
    auto job = std::make_shared<TranscriptionJob>(&Texts(), nullptr);
    // The file's quarters from its first note, as the beats found in its rendering lie.
    const double lead = MidiNotesRead::kLeadSeconds;
    for (int i = 0; i < 8; ++i) job->beats.emplace_back(i % 4 + 1, lead + 0.5 * i);
    job->beats.front() = Beat(1, lead, 4, 4, 120);
    job->beats.emplace_back(1, lead + 4.0);
    job->beats_analyzer.UpdateMeasures();
    job->input_filename = path;
    ASSERT_TRUE(ReadMidiNotes(*job).file_read_whole);
    ASSERT_EQ(job->note_data.NotesCopy().size(), 3u);
    ASSERT_FALSE(job->export_settings.midi_use_rounded_timing);  // what a user gets unasked

    const Written out = Export(job, rounded, rounded ? "struck_twice_rounded" : "struck_twice");
    // Steps of 6 divisions (and ticks): the first C4 on step 0, the second on step 1.
    EXPECT_EQ(ScoreStartsOf(out, kC4), (std::vector<int64_t>{0, 6}));
    EXPECT_EQ(OnTicks(out, kC4), (std::vector<int32_t>{0, 6}));
    EXPECT_EQ(OnTicks(out, kD4), (std::vector<int32_t>{0}));
    EXPECT_EQ(Joined(out.midi_overlaps), "");
    EXPECT_EQ(Joined(out.midi_notices) + Joined(out.score_notices), "");
  }
}

TEST(SharedStepExport, TheNoticeNamesEachMergedNoteSoThatNoTwoReadTheSame) {
  // Three measures of 4/4, beats every 0.5 s; measure 2 begins at 2 s.
  const auto job = EditedJob({}, nullptr);
  const std::string tail = ". A smaller \"Smallest note\" keeps apart those not struck together.";
  const std::string one_tail = ". A smaller \"Smallest note\" keeps it apart unless the two were struck together.";
  std::vector<MergedNote> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back({kC4 + i, 0.5 * i});
  struct Case {
    const char* name;
    std::vector<MergedNote> merged;
    std::string path;
    std::string notice;
  };
  const std::vector<Case> cases = {
      {"one note: the verb agrees", {{kE4, 2.6}}, "/out/x.mid",
       "/out/x.mid was written, but 1 of its notes sounds as part of another note of its key, as it starts on "
       "that note's grid step together with it or with no free step after it: E4 in measure 2" + one_tail},
      {"two of a key in one measure: their beats", {{kC4, 2.1}, {kC4, 3.2}, {kE4, 2.2}}, "/out/x.mid",
       "/out/x.mid was written, but 3 of its notes sound as part of another note of their key, as they start on "
       "its grid step together with it or with no free step after it: C4 on beat 1 of measure 2, E4 in measure 2, "
       "C4 on beat 3 of measure 2" + tail},
      {"two of a key on one beat: their times", {{kC4, 2.1}, {kC4, 2.35}}, "/out/x.mid",
       "/out/x.mid was written, but 2 of its notes sound as part of another note of their key, as they start on "
       "its grid step together with it or with no free step after it: C4 at 2.10\u00a0s in measure 2, "
       "C4 at 2.35\u00a0s in measure 2" + tail},
      {"more than ten: the count of the others", twelve, "/out/x.mid",
       "/out/x.mid was written, but 12 of its notes sound as part of another note of their key, as they start on "
       "its grid step together with it or with no free step after it: C4 in measure 1, C\u266f4 in measure 1, "
       "D4 in measure 1, E\u266d4 in measure 1, E4 in measure 2, F4 in measure 2, F\u266f4 in measure 2, G4 in measure 2, "
       "G\u266f4 in measure 3, A4 in measure 3, and 2 more" + tail},
      {"a file's name is written as it is", {{kE4, 0.1}, {kC4, 0.2}}, "/out/100%2 %1.pdf",
       "/out/100%2 %1.pdf was written, but 2 of its notes sound as part of another note of their key, as they "
       "start on its grid step together with it or with no free step after it: E4 in measure 1, C4 in measure 1" +
           tail},
      {"a score shown or printed", {{kE4, 0.1}, {kC4, 0.2}}, "",
       "In the score shown, 2 of its notes sound as part of another note of their key, as they start on its grid "
       "step together with it or with no free step after it: E4 in measure 1, C4 in measure 1" + tail},
      {"one note of a score shown", {{kE4, 0.1}}, "",
       "In the score shown, 1 of its notes sounds as part of another note of its key, as it starts on that "
       "note's grid step together with it or with no free step after it: E4 in measure 1" + one_tail},
  };
  for (const Case& c : cases) EXPECT_EQ(MergedNotesNotice(*job, c.merged, c.path), c.notice) << c.name;
}
