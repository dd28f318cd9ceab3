// The demo piece's project with one long beat: beats 2 to 12 (or more) moved to 0.01, 0.02
// ... 0.11 s, so that the twelfth runs from 0.11 to 7.5 s and notes of one key round to one
// grid step. Exported headless from the project, the MIDI file and the score hold every note
// the project holds, or the run names the notes it merged, the PDF's as the score's.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <string>

#include "common/FileBytes.h"
#include "common/TestHome.h"
#include "common/TestPaths.h"
#include "common/TimeScale.h"
#include "formats/midifile/MidiFile.h"
#include "formats/project/PvxdRecord.h"
#include "formats/project/PvxdRecordParser.h"
#include "model/pitch/NoteNames.h"
#include "tests/formats/MusicXmlValidation.h"
#include "tests/formats/ScoreChecks.h"
#include "tests/formats/XmlTree.h"
#include "tests/params/RenderedPiece.h"

namespace {

constexpr int kC4 = 39;

struct ProgramRun {
  int exit_code = -1;
  QStringList out;
};

class SharedStepDemo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    const std::string midi = folder_->filePath("demo-source.mid").toStdString();
    const std::string wav = folder_->filePath("demo.wav").toStdString();
    const std::string script = (testpaths::SourceDir() + "/tools/demo/make_demo.py").toStdString();
    rendered_ = renderedpiece::RunPython({script, midi}, nullptr, why_) &&
                renderedpiece::RenderMidi(midi, wav, why_);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    if (!rendered_) GTEST_SKIP() << why_;
    ASSERT_TRUE(root_.isValid());
    for (const char* sub : {"home", "tmp"}) QDir(root_.path()).mkpath(sub);
    TestHome::Prepare(root_.path() + "/home");
  }

  QString Path(const QString& name) const { return root_.filePath(name); }

  ProgramRun RunProgram(const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = root_.path() + "/home";
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", TestHome::DataHomeOf(home));
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("FONTCONFIG_FILE", TestHome::FontConfigFileOf(home));
    env.insert("TMPDIR", root_.path() + "/tmp");
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"}) env.remove(name);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(testpaths::BinaryDir() + "/bin/partivox", args);
    ProgramRun run;
    if (!process.waitForFinished(testtime::Ms(300000))) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "no end within five minutes";
      return run;
    }
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QString out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (!out.isEmpty()) run.out = out.split('\n');
    return run;
  }

  static QTemporaryDir* folder_;
  static bool rendered_;
  static std::string why_;
  QTemporaryDir root_;
};

QTemporaryDir* SharedStepDemo::folder_ = nullptr;
bool SharedStepDemo::rendered_ = false;
std::string SharedStepDemo::why_;

std::map<int, int> MidiKeys(const QString& path) {
  std::map<int, int> keys;
  midifile::MidiFile file;
  EXPECT_TRUE(file.Read(path.toStdString())) << path.toStdString();
  for (int track = 0; track < file.TrackCount(); ++track)
    for (const midifile::MidiEvent& event : file.Track(track))
      if (event.IsNoteOn()) ++keys[event.Key() - 21];
  return keys;
}

// The notes of the score that start (are not tied on from an earlier one), by key.
std::map<int, int> ScoreKeys(const testxml::XmlNode& score) {
  std::map<int, int> keys;
  const testxml::XmlNode* part = score.Child("part");
  if (!part) return keys;
  for (const testxml::XmlNode* measure : part->Children("measure"))
    for (const testxml::XmlNode* note : measure->Children("note")) {
      bool tied_on = false;
      for (const testxml::XmlNode* tie : note->Children("tie")) tied_on = tied_on || tie->attributes.value("type") == "stop";
      const int key = scorechecks::KeyOfPitch(*note);
      if (key >= 0 && !tied_on) ++keys[key];
    }
  return keys;
}

}  // namespace

TEST_F(SharedStepDemo, ALongBeatKeepsEveryNoteOfTheProjectInBothExports) {
  const QString wav = QString::fromStdString(folder_->filePath("demo.wav").toStdString());
  const ProgramRun made = RunProgram({"-a", wav, "-d", Path("demo.pvxd")});
  ASSERT_EQ(made.exit_code, 0) << made.out.join('\n').toStdString();
  const std::vector<char> bytes = testfiles::ReadFile(Path("demo.pvxd"));
  PvxdRecord original;
  ASSERT_TRUE(ParsePvxdRecord(original, TaggedBytes(bytes.begin(), bytes.end())));
  std::map<int, int> project;
  for (size_t i = 0; i < original.note_keys.size(); ++i)
    if (i >= original.note_is_candidate.size() || original.note_is_candidate[i] == 0) ++project[original.note_keys[i]];

  const NoteNames names;
  std::map<QString, int> key_of_name;
  for (int key = 0; key < 88; ++key) key_of_name[names.KeyName(key)] = key;
  const QRegularExpression named(QStringLiteral("([A-G][#b\u266f\u266d]?-?\\d) (in|on beat \\d+ of|at \\d+\\.\\d+ s in) measure \\d+"));

  struct Edit {
    const char* name;
    size_t last_moved;  // beats 2 to last_moved + 1 go to 0.01, 0.02 ... s
    bool merges;        // whether some notes find no step of their own
    bool pdf;           // whether the run writes a PDF too
  };
  // The last puts half the song into one beat: more notes than its steps, though fewer
  // merged than the ten a notice names.
  for (const Edit& edit : {Edit{"beats 2 to 12", 11, false, false}, Edit{"beats 2 to 24", 23, true, true},
                           Edit{"beats 2 to 36", 35, true, false}}) {
    SCOPED_TRACE(edit.name);
    PvxdRecord record = original;
    ASSERT_GT(record.beat_times.size(), edit.last_moved + 1);
    ASSERT_EQ(record.beat_times_float.size(), record.beat_times.size());
    for (size_t i = 1; i <= edit.last_moved; ++i) {
      record.beat_times[i] = 0.01 * double(i);
      record.beat_times_float[i] = float(0.01 * double(i));
    }
    const TaggedBytes edited = WritePvxdRecord(record);
    ASSERT_TRUE(testfiles::WriteFile(Path("longbeat.pvxd"), std::vector<char>(edited.begin(), edited.end())));

    QStringList args = {"-a", Path("longbeat.pvxd"), "-m", Path("re.mid"), "-x", Path("re.xml")};
    QStringList files = {"re.mid", "re.xml"};
    if (edit.pdf) {
      args << "-p" << Path("re.pdf");
      files << "re.pdf";
    }
    const ProgramRun exported = RunProgram(args);
    // Merged notes are told, once per file, and the run still succeeds: the files were written.
    EXPECT_EQ(exported.exit_code, 0) << exported.out.join('\n').toStdString();
    std::map<QString, std::map<int, int>> merged;  // file name -> key -> notes named
    for (const QString& line : exported.out) {
      QString file;
      for (const QString& name : files)
        if (line.contains(Path(name) + " was written")) file = name;
      EXPECT_FALSE(file.isEmpty()) << "a line that names no file written: " << line.toStdString();
      auto match = named.globalMatch(line);
      while (match.hasNext()) ++merged[file][key_of_name.at(match.next().captured(1))];
    }
    EXPECT_EQ(exported.out.size(), edit.merges ? files.size() : 0) << exported.out.join('\n').toStdString();
    // The PDF is laid out from the same score: it names the same notes.
    if (edit.pdf) {
      EXPECT_TRUE(QFile::exists(Path("re.pdf")));
      EXPECT_EQ(merged["re.pdf"], merged["re.xml"]);
    }

    const auto check = testxml::ValidateMusicXmlFile(Path("re.xml"));
    EXPECT_TRUE(check.valid) << check.messages.toStdString();
    const std::map<int, int> midi = MidiKeys(Path("re.mid"));
    const std::map<int, int> score = ScoreKeys(testxml::ParseXml(testfiles::ReadAll(Path("re.xml"))));
    const auto written = [](const std::map<int, int>& keys, int key) {
      const auto found = keys.find(key);
      return found == keys.end() ? 0 : found->second;
    };
    for (const auto& [key, count] : project) {
      EXPECT_EQ(written(midi, key) + written(merged["re.mid"], key), count) << "MIDI, key " << key;
      EXPECT_EQ(written(score, key) + written(merged["re.xml"], key), count) << "score, key " << key;
    }
    // The three C4s of the long beat (1.26, 3.14 and 4.38 s) have steps of their own.
    if (!edit.merges) {
      EXPECT_EQ(written(midi, kC4), project.at(kC4));
      EXPECT_EQ(written(score, kC4), project.at(kC4));
    }
  }
}
