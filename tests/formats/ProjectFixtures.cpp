/*
 * Builds jobs and the bytes of project files in older layouts, and loads project files while
 * recording what the loader says. NewJob supplies the bare job that MakeFixtureJob fills by hand
 * and LoadProject hands to Pvxd. OldLayoutFile and EarlyFile return bytes that LoadProjectBytes
 * can write to a scratch file and load. The texts, the preferences and the scratch folder are
 * statics shared by the whole test process.
 */
#include "tests/formats/ProjectFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/TestPaths.h"
#include "formats/project/Pvxd.h"
#include "model/settings/Preferences.h"
#include "model/language/Strings.h"
#include "model/language/StringsProvider.h"

namespace project_fixtures {

namespace {

// Every text is its key's own name, so tests can tell the messages apart.
class KeyNames : public StringsProvider {
 public:
  KeyNames() {
    auto strings = std::make_shared<partivox_strings::Strings>();
// PX_STRING_KEYS applies this macro to its keys, so a key added to that list gets its text here
// without a change.
#define PX_KEY_NAME(key) strings->key = #key;
    PX_STRING_KEYS(PX_KEY_NAME)
#undef PX_KEY_NAME
    strings_ = strings;
  }
  std::shared_ptr<const partivox_strings::Strings> Snapshot() const override { return strings_; }

 private:
  std::shared_ptr<const partivox_strings::Strings> strings_;
};

// Static because NewJob passes its address to jobs, which may outlive the test that made them.
const KeyNames& KeyNameTexts() {
  static const KeyNames texts;
  return texts;
}

// One object behind every job from NewJob: a change made through it stays for later tests in the
// process. MakeFixtureJob sets program 5 and 8 steps per quarter, so 33 and 2 can be told from the
// fixture's own values.
Preferences& TestPreferences() {
  static Preferences preferences = [] {
    Preferences p;
    p.export_settings.midi_program = 33;
    p.export_settings.smallest_notes_per_quarter = 2;
    return p;
  }();
  return preferences;
}

class BigEndianWriter {
 public:
  void Int32(int32_t v) { Unsigned(uint32_t(v), 4); }
  void Int16(int16_t v) { Unsigned(uint16_t(v), 2); }
  void UInt64(uint64_t v) { Unsigned(v, 8); }
  void Byte(uint8_t v) { bytes.push_back(v); }
  // The length counts bytes, not characters, and no terminator follows: "Six" becomes 00 00 00 03
  // 53 69 78.
  void Text(const std::string& text) {
    Int32(int32_t(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  std::vector<uint8_t> bytes;

 private:
  // Writes the low `width` bytes, highest first: 1000 in four bytes shifts by 24, 16, 8 and 0 and
  // gives 00 00 03 E8. Negative numbers come out in two's complement, -2 as FF FF FF FE.
  void Unsigned(uint64_t v, int width) {
    for (int i = width - 1; i >= 0; --i) bytes.push_back(uint8_t(v >> (8 * i)));
  }
};

}  // namespace

std::shared_ptr<TranscriptionJob> NewJob() {
  return std::make_shared<TranscriptionJob>(&KeyNameTexts(), &TestPreferences());
}

std::shared_ptr<TranscriptionJob> MakeFixtureJob(double seconds) {
  auto job = NewJob();
  TranscriptionJob& j = *job;
  j.creator_version = "4.15.0";
  j.title = QString::fromUtf8("\xC3\x89tude in A");
  j.sheet_title = j.title;
  j.source_path = "/music/etude.wav";
  j.start_time = 0.0;
  j.stop_time = seconds;
  j.duration = seconds;
  j.sample_rate = 44100.0;
  j.channel_count = 2;
  // The cast drops a partial frame. Half a second gives 22050 frames, so 44100 interleaved samples
  // and 22050 mono values.
  j.frame_count = int32_t(seconds * 44100);
  for (int32_t i = 0; i < j.frame_count; ++i) {
    // The second channel has half the amplitude, so swapped channels would show. Mono is the mean
    // of the two already truncated samples: 12000 and 6000 give 9000.
    const double v = 12000.0 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0);
    j.samples.push_back(int16_t(v));
    j.samples.push_back(int16_t(v / 2));
    j.mono.push_back(float((int16_t(v) + int16_t(v / 2)) / 2.0));
  }

  Spectrogram& s = j.spectrogram;
  // Init is not passed the time step, so it is set first.
  s.time_step = 0.1;
  s.Init(0.0, 1.0, 0.05);
  // Each cell gets its own value, rising from 0 to 39 / 20 = 1.95 in the last one, which is then
  // read back as max_level. A transposed or shifted spectrogram therefore differs.
  for (int32_t b = 0; b < s.bin_count; ++b)
    for (int32_t f = 0; f < s.frame_count; ++f) s.data[b][f] = float(b * 10 + f) / 20.0f;
  s.min_level = 0.0f;
  s.max_level = s.data.back().back();
  s.low_percentile = 97.0f;
  s.high_percentile = 98.0f;
  s.low_level = 1.6f;
  s.high_level = 1.8f;
  s.levels_known = true;

  // Beats 0.5 s apart match the tempo of 120; the fifth one, numbered 1 again, opens a second
  // measure. Beats and step size are set before the triplet below asks note_data for its
  // positions.
  j.beats = {Beat(1, 0.0, 4, 4, 120, 0), Beat(2, 0.5), Beat(3, 1.0), Beat(4, 1.5), Beat(1, 2.0)};
  j.beats_analyzer.UpdateMeasures();
  j.SetSmallestNotesPerQuarter(8);
  auto triplet =
      std::make_shared<Triplet>(j.note_data.PositionAtTime(0.0, 0),
                                j.note_data.PositionAtTime(0.5, 1), NoteData::fine_steps_per_step_);
  EXPECT_TRUE(triplet->valid);
  std::vector<Note> notes;
  for (int i = 0; i < 3; ++i) {
    // The three notes split the first beat evenly: 0 to 1/6, 1/6 to 1/3 and 1/3 to 1/2 s. All
    // share one Triplet object and differ in triplet_index.
    Note note(40 + i, i / 6.0, (i + 1) / 6.0);
    note.probability = 0.9f;
    note.triplet = triplet;
    note.triplet_index = i;
    notes.push_back(note);
  }
  // Its group 2 is the one that staff_by_group below maps to staff 1.
  Note user(44, 0.5, 1.0);
  user.probability = Note::kUserProbability;
  user.group = 2;
  user.locked = true;
  user.volume = 100;
  notes.push_back(user);
  // Constructed without a stop time, unlike the notes before it.
  Note open(47, 1.0);
  open.probability = 0.8f;
  open.absorbed_candidate = true;
  notes.push_back(open);
  Note candidate_a(50, 1.5);
  candidate_a.probability = 0.3f;
  Note candidate_b(52, 0.5);
  candidate_b.probability = 0.4f;
  // Candidates go first, notes second; the candidates are passed with the later one (1.5 s) ahead
  // of the one at 0.5 s.
  j.note_data.SetNotes({candidate_a, candidate_b}, notes);

  j.volume_scale = 1.25;
  j.beat_drag_count = 3;
  j.measure_display_offset = 1;
  j.view_centre_x = 120.5;
  j.view_centre_y = -3.25;
  j.time_zoom_fraction = 0.4;
  j.key_zoom_fraction = 0.6;
  j.whole_song = false;
  ExportSettings& e = j.export_settings;
  e.staff_by_group = {{1, 0}, {2, 1}};
  e.midi_program = 5;
  e.instrument = "Harpsichord";
  e.semitone_shift = -2;
  e.string_keys = {28, 33, 38};
  e.midi_constant_volume = 90;
  return job;
}

Loaded LoadProject(const QString& path) {
  Loaded loaded;
  loaded.job = NewJob();
  Pvxd pvxd;
  // Both handlers are connected before Load, since a signal emitted earlier would be lost. They
  // write into `loaded` by reference, which outlives pvxd's use here.
  QObject::connect(&pvxd, &Pvxd::Message,
                   [&](const std::string& text, bool) { loaded.messages.push_back(text); });
  QObject::connect(&pvxd, &Pvxd::Notice,
                   [&](const std::string& text) { loaded.notices.push_back(text); });
  pvxd.Load(path, loaded.job);
  loaded.file_version = pvxd.file_version;
  return loaded;
}

// Every call overwrites the same scratch file, so the path cannot be used to get at the bytes of
// an earlier call.
Loaded LoadProjectBytes(const std::vector<uint8_t>& bytes) {
  const QString path = ScratchPath("load.pvxd");
  WriteBytes(path, bytes);
  return LoadProject(path);
}

void ExpectSameNotes(const Loaded& loaded, const Loaded& intact) {
  const std::vector<Note> notes = loaded.job->note_data.NotesCopy();
  const std::vector<Note> expected = intact.job->note_data.NotesCopy();
  // Ends the comparison on unequal counts, which keeps the indexing below in range. Notes are
  // compared by position, so a different order fails too.
  ASSERT_EQ(notes.size(), expected.size());
  for (size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(notes[i].key, expected[i].key);
    EXPECT_DOUBLE_EQ(notes[i].start_time, expected[i].start_time);
    EXPECT_DOUBLE_EQ(notes[i].stop_time, expected[i].stop_time);
    EXPECT_FLOAT_EQ(notes[i].probability, expected[i].probability);
    EXPECT_EQ(notes[i].volume, expected[i].volume);
    EXPECT_EQ(notes[i].group, expected[i].group);
    EXPECT_EQ(notes[i].locked, expected[i].locked);
  }
  EXPECT_EQ(loaded.job->note_data.CandidatesCopy().size(),
            intact.job->note_data.CandidatesCopy().size());
  EXPECT_EQ(loaded.job->beats.size(), intact.job->beats.size());
}

QString ScratchPath(const QString& name) {
  // One folder per test process: the suite runs its tests as parallel processes.
  static const QTemporaryDir folder(testpaths::BinaryDir() + "/project_file_tests-XXXXXX");
  return folder.path() + "/" + name;
}

// ASSERT_TRUE needs a function returning void. On failure it leaves only this function, and the
// caller carries on.
void WriteBytes(const QString& path, const std::vector<uint8_t>& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

// An unreadable file and an empty one both give an empty vector.
std::vector<uint8_t> ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  return std::vector<uint8_t>(data.begin(), data.end());
}

// The leading number comes from `version`, not from record.version, so one record can serve for
// both old versions.
std::vector<uint8_t> OldLayoutFile(int32_t version, const PvxdRecord& record) {
  BigEndianWriter out;
  out.Int32(version);
  const TaggedBytes fields = WritePvxdRecord(record);
  out.bytes.insert(out.bytes.end(), fields.begin(), fields.end());
  return out.bytes;
}

PvxdRecord OldFixtureRecord() {
  PvxdRecord r;
  r.version = 6;  // ignored by the old-layout reader
  r.created_version = "3.2.1";
  r.source_path = "/music/six.wav";
  r.title = "Six";
  r.start_time = 0.0;
  r.stop_time = 1.0;
  r.sample_rate = 8000;
  r.channel_count = 1;
  r.frame_count = 800;
  for (int i = 0; i < 800; ++i) r.planar_samples.push_back(int16_t((i % 40) * 100 - 2000));
  r.whole_song = true;
  r.spectrogram_start = 0.0;
  r.spectrogram_stop = 1.0;
  r.spectrogram_time_step = 0.1;
  r.bins_per_key = 0.05;
  r.level_min = 0.0;
  r.level_max = 2.0;
  // One byte for each cell of 4 x 10, from 0 to 39 * 6 = 234, so none wraps.
  for (int i = 0; i < 40; ++i) r.spectrogram_bytes.push_back(uint8_t(i * 6));
  r.low_percentile = 97.0;
  r.high_percentile = 98.0;
  r.volume_scale = 0.75;
  // The note_ lists run in parallel: index 2 is the candidate, key 47 at 0.25 s, marked by the 2
  // in note_is_candidate.
  r.note_keys = {40, 44, 47};
  r.note_start_times = {0.0, 0.5, 0.25};
  r.note_stop_times = {0.4, 0.9, 0.3};  // not read from these versions
  r.note_probabilities = {0.9f, 0.8f, 0.3f};
  r.note_volumes = {100, 200, 30};
  r.note_is_candidate = {0, 0, 2};
  r.beat_numbers = {1, 2, 3};
  // These times disagree with beat_times below, so a load that took the wrong list would put the
  // first beat at 9 s.
  r.beat_times_float = {0.0f, 0.5f, 1.0f};
  r.beat_times = {9.0, 9.5, 10.0};  // not read from these versions
  r.beat_time_signature_tops = {3, 0, 0};
  r.beat_time_signature_bottoms = {4, 0, 0};
  r.beat_tempos = {120, 0, 0};
  r.beat_keys = {2, 1000, 1000};
  r.beat_drag_count = 5;
  return r;
}

// The order of the calls is the layout, and each list follows its count. Version 3, for example,
// writes the skipped pairs but no volume scale, no probability or volume for notes and no source
// path; candidates carry a probability in every version.
std::vector<uint8_t> EarlyFile(const EarlySpec& s) {
  BigEndianWriter out;
  out.Int32(s.version);
  out.Text(s.title);
  out.Int32(s.start_ms);
  out.Int32(s.stop_ms);
  out.Int32(s.sample_rate);
  out.Int32(s.channels);
  out.Int32(s.frames);
  // Samples go channel after channel, not interleaved; adding c makes neighbouring channels differ
  // by one.
  for (int32_t c = 0; c < s.channels; ++c)
    for (int32_t f = 0; f < s.frames; ++f) out.Int16(int16_t((f % 40) * 100 - 2000 + c));
  out.Int32(s.spectrogram_count);
  for (int32_t i = 0; i < s.spectrogram_count; ++i) {
    // Only the announced sizes follow the spec. The data below stays at 4 integers and 40 bytes,
    // so other sizes give a file whose header contradicts its content.
    out.Int32(s.announced_bins);
    out.Int32(s.announced_frames);
    out.Int32(0);
    out.Int32(1000);
    out.Int32(s.step_ms);
    out.Int32(s.bins_per_key_milli);
    for (int32_t b = 0; b < 4; ++b) out.Int32(b);
    out.UInt64(s.min_micro);
    out.UInt64(s.max_micro);
    // Steps of 6 up to 228, then 255 in place of 234, so the cells reach both ends of the byte
    // range.
    for (int32_t b = 0; b < 40; ++b) out.Byte(b == 0 ? 0 : b == 39 ? 255 : uint8_t(b * 6));
    out.Int32(97000);
    out.Int32(98000);
    out.UInt64(1600000);
    out.UInt64(1800000);
  }
  out.Int32(int32_t(s.skipped_integers.size()));
  for (int32_t v : s.skipped_integers) out.Int32(v);
  if (s.version >= 5) out.Int32(s.volume_scale_micro);
  out.Int32(int32_t(s.notes.size()));
  for (const EarlySpec::Item& n : s.notes) {
    out.Int32(n.key);
    out.Int32(n.start_ms);
    out.Int32(n.stop_ms);
    if (s.version >= 4) out.Int32(n.probability);
    if (s.version >= 5) out.Int32(n.volume);
  }
  out.Int32(int32_t(s.candidates.size()));
  for (const EarlySpec::Item& n : s.candidates) {
    out.Int32(n.key);
    out.Int32(n.start_ms);
    out.Int32(n.stop_ms);
    out.Int32(n.probability);
    if (s.version >= 5) out.Int32(n.volume);
  }
  out.Int32(s.meter);
  out.Int32(int32_t(s.beats.size()));
  for (const auto& [number, ms] : s.beats) {
    out.Int32(number);
    out.Int32(ms);
  }
  if (s.version >= 3) {
    out.Int32(int32_t(s.skipped_pairs.size()));
    for (const auto& [a, b] : s.skipped_pairs) {
      out.Int32(a);
      out.Int32(b);
    }
  }
  if (s.version >= 4) out.Text(s.source_path);
  return out.bytes;
}

}  // namespace project_fixtures
