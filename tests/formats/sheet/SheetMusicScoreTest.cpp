// The sheet-music writer's score frame, measure headers and file step: what the measure model
// and the export settings put into the written MusicXML, and how writing fails.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/formats/MusicXmlValidation.h"
#include "tests/formats/SheetFixtures.h"
#include "formats/sheet/SheetMusic.h"
#include "model/language/Strings.h"

using namespace sheetfixtures;
using testxml::XmlNode;

namespace {

// 4/4 at 120 in C, a plain measure, 3/4 with a new key and tempo, a tempo change alone,
// then a key change alone.
std::shared_ptr<TranscriptionJob> ChangingJob() {
  // The fourth measure repeats 3/4 and leaves out its key, and the fifth repeats 3/4 with tempo 0.
  // The header test below relies on this: the fourth must get no attributes and the fifth no
  // direction.
  return MakeSheetJob({{4, 4, 120, 0}, {}, {3, 4, 90, 2}, {3, 4, 100}, {3, 4, 0, -3}});
}

std::vector<QString> ClefTexts(const XmlNode& attributes) {
  std::vector<QString> clefs;
  for (const XmlNode* clef : attributes.Children(QStringLiteral("clef")))
    clefs.push_back(clef->attributes.value(QStringLiteral("number")) + clef->Text("sign") +
                    clef->Text("line"));
  return clefs;
}

TEST(SheetMusicScore, HeadersFollowTheMeasureModel) {
  auto job = ChangingJob();
  // The raw text is kept beside the parsed tree because the schema check at the end works on the
  // text.
  const QByteArray text = WriteScore(job);
  const XmlNode score = testxml::ParseXml(text);
  const auto measures = Measures(score);
  // An ASSERT, since the fixed indices below would run past the end of a shorter list.
  ASSERT_EQ(measures.size(), 5u);
  for (size_t i = 0; i < measures.size(); ++i)
    EXPECT_EQ(measures[i]->attributes.value(QStringLiteral("number")), QString::number(i + 1));

  const XmlNode& first = *measures[0];
  // Guards the three positional reads that follow. They check the order of the children, which a
  // lookup by name would not.
  ASSERT_GE(first.children.size(), 3u);
  EXPECT_EQ(first.children[0].name, "attributes");
  EXPECT_EQ(first.children[1].name, "print");
  EXPECT_EQ(first.children[2].name, "direction");
  const XmlNode& attributes = first.children[0];
  // ChildNames lists the children as written. MusicXML fixes the order inside attributes, so
  // adding an element in the wrong place breaks the schema check as well as this line.
  EXPECT_EQ(attributes.ChildNames(), (std::vector<QString>{"divisions", "key", "time", "staves",
                                                           "clef", "clef"}));
  // Six divisions for each grid step: the default grid of 4 steps per quarter gives 4 * 6 = 24.
  EXPECT_EQ(attributes.Text("divisions"), "24");
  EXPECT_EQ(attributes.Text("key/fifths"), "0");
  EXPECT_EQ(attributes.Text("key/mode"), "major");
  EXPECT_EQ(attributes.Text("time/beats"), "4");
  EXPECT_EQ(attributes.Text("time/beat-type"), "4");
  EXPECT_EQ(attributes.Text("staves"), "2");
  EXPECT_EQ(ClefTexts(attributes), (std::vector<QString>{"1G2", "2F4"}));
  EXPECT_EQ(first.Text("print/staff-layout/staff-distance"), "70");
  EXPECT_EQ(first.Child("print")->Child("staff-layout")->attributes.value("number"), "2");
  EXPECT_EQ(first.Text("print/measure-numbering"), "none");
  const XmlNode* direction = first.Child("direction");
  EXPECT_EQ(direction->attributes.value("placement"), "above");
  EXPECT_EQ(direction->Child("direction-type")->Child("metronome")->attributes.value("parentheses"),
            "yes");
  EXPECT_EQ(direction->Text("direction-type/metronome/beat-unit"), "quarter");
  EXPECT_EQ(direction->Text("direction-type/metronome/per-minute"), "120");

  // An empty measure row changes nothing, so neither header element is written.
  EXPECT_FALSE(measures[1]->Has("attributes"));
  EXPECT_FALSE(measures[1]->Has("direction"));
  // Just the changed parts are repeated. Divisions, staves and clefs carry on from the first
  // measure, and the new tempo goes into a direction, not into attributes.
  EXPECT_EQ(measures[2]->Child("attributes")->ChildNames(), (std::vector<QString>{"key", "time"}));
  EXPECT_EQ(measures[2]->Text("attributes/key/fifths"), "2");
  EXPECT_EQ(measures[2]->Text("attributes/time/beats"), "3");
  EXPECT_EQ(measures[2]->Text("direction/direction-type/metronome/per-minute"), "90");
  EXPECT_FALSE(measures[2]->Has("print"));
  EXPECT_FALSE(measures[3]->Has("attributes"));
  EXPECT_EQ(measures[3]->Text("direction/direction-type/metronome/per-minute"), "100");
  // The time signature was given again as 3/4 but is unchanged, so the key stands alone here.
  EXPECT_EQ(measures[4]->Child("attributes")->ChildNames(), (std::vector<QString>{"key"}));
  EXPECT_EQ(measures[4]->Text("attributes/key/fifths"), "-3");
  EXPECT_FALSE(measures[4]->Has("direction"));

  const auto check = testxml::ValidateMusicXml(text);
  EXPECT_TRUE(check.valid) << check.messages.toStdString();
}

TEST(SheetMusicScore, OnlyTheBottomOfATimeSignatureChanges) {
  auto job = MakeSheetJob({{6, 8, 120, 0}, {6, 4}});
  // The tree stays in a named variable because the pointers in measures refer to its nodes and are
  // used over several statements.
  const XmlNode score = ScoreTree(job);
  const auto measures = Measures(score);
  ASSERT_EQ(measures.size(), 2u);
  // The time element is written whole: the unchanged 6 is repeated beside the new beat type, since
  // a beat type cannot stand without its beats.
  EXPECT_EQ(measures[1]->Child("attributes")->ChildNames(), (std::vector<QString>{"time"}));
  EXPECT_EQ(measures[1]->Text("attributes/time/beats"), "6");
  EXPECT_EQ(measures[1]->Text("attributes/time/beat-type"), "4");
  EXPECT_EQ(measures[0]->Text("attributes/divisions"), "24");
  // Eighth-note beats need two grid steps per quarter at least.
  job->export_settings.smallest_notes_per_quarter = 1;
  // A grid of 1 is raised to 2 because of the 6/8 measure, and 2 * 6 gives 12 divisions. ScoreTree
  // writes the score anew, so the changed setting takes effect on the same job.
  EXPECT_EQ(Measures(ScoreTree(job))[0]->Text("attributes/divisions"), "12");
}

TEST(SheetMusicScore, KeysFollowTheSemitoneShift) {
  // Keys count fifths, sharps positive and flats negative, while the shift counts semitones. One
  // semitone up moves the key by 7 fifths, or by -5 after taking off 12, so C shifted by 1 becomes
  // D flat with "-5". Where a sharp and a flat spelling both exist, these cases expect the flat
  // one: a shift of 6 gives "-6", not 6, and a shift of 11 gives "-7", not 5.
  const struct {
    int key, shift;
    const char* fifths;
  } cases[] = {{0, 0, "0"}, {0, 2, "2"}, {0, 1, "-5"}, {0, 6, "-6"}, {0, 11, "-7"},
               {0, -1, "-7"}, {2, -2, "0"}};
  for (const auto& c : cases) {
    auto job = MakeSheetJob({{4, 4, 120, c.key}});
    job->export_settings.semitone_shift = c.shift;
    EXPECT_EQ(Measures(ScoreTree(job))[0]->Text("attributes/key/fifths"), c.fifths)
        << "key " << c.key << " shift " << c.shift;
  }
}

TEST(SheetMusicScore, StavesFollowTheClefSettings) {
  // A start key inside the keyboard gives a treble and a bass staff. With -1 there is just the
  // treble staff, and with 88, one past the last piano key index 87, just the bass staff.
  // Tablature overrides the split: the last row has the same 39 as the first but gets one TAB
  // staff.
  const struct {
    int treble_start;
    bool tablature;
    const char* staves;
    std::vector<QString> clefs;
  } cases[] = {{39, false, "2", {"1G2", "2F4"}},
               {-1, false, "1", {"1G2"}},
               {88, false, "1", {"1F4"}},
               {39, true, "1", {"1TAB5"}}};
  for (const auto& c : cases) {
    auto job = MakeSheetJob({{4, 4, 120, 0}});
    job->export_settings.treble_clef_start_key_idx = c.treble_start;
    job->export_settings.tablature = c.tablature;
    const QByteArray text = WriteScore(job);
    // Must outlive the reference below, which points into this tree.
    const XmlNode score = testxml::ParseXml(text);
    const XmlNode& first = *Measures(score)[0];
    EXPECT_EQ(first.Text("attributes/staves"), c.staves) << c.treble_start;
    EXPECT_EQ(ClefTexts(*first.Child("attributes")), c.clefs) << c.treble_start;
    // The layout of a second staff is written for a single staff too.
    EXPECT_EQ(first.Text("print/staff-layout/staff-distance"), "70");
    const auto check = testxml::ValidateMusicXml(text);
    EXPECT_TRUE(check.valid) << check.messages.toStdString();
  }
}

TEST(SheetMusicScore, TablatureTuningListsTheStringsFromTheBottomLine) {
  const struct {
    std::vector<int32_t> strings;
    std::vector<QString> tunings;  // line, step, alter (when written), octave
  } cases[] = {{{43, 38, 34, 29, 24, 19}, {"1E2", "2A2", "3D3", "4G3", "5B3", "6E4"}},
               {{22, 17, 12, 7}, {"1E1", "2A1", "3D2", "4G2"}},
               {{1}, {"1A10"}},
               {{}, {}}};
  for (const auto& c : cases) {
    auto job = MakeSheetJob({{4, 4, 120, 0}});
    job->export_settings.tablature = true;
    job->export_settings.string_keys = c.strings;
    const QByteArray text = WriteScore(job);
    const XmlNode score = testxml::ParseXml(text);
    const XmlNode* details = Measures(score)[0]->Child("attributes")->Child("staff-details");
    ASSERT_NE(details, nullptr);
    // With no strings the details are still written, with zero lines and no tunings, and the
    // result must still pass the schema.
    EXPECT_EQ(details->Text("staff-lines"), QString::number(c.strings.size()));
    std::vector<QString> tunings;
    // A natural note has no tuning-alter, and the missing child adds an empty text, which is why
    // "1E2" has three characters and "1A10" has four.
    for (const XmlNode* tuning : details->Children("staff-tuning"))
      tunings.push_back(tuning->attributes.value("line") + tuning->Text("tuning-step") +
                        tuning->Text("tuning-alter") + tuning->Text("tuning-octave"));
    EXPECT_EQ(tunings, c.tunings);
    const auto check = testxml::ValidateMusicXml(text);
    EXPECT_TRUE(check.valid) << check.messages.toStdString();
  }
}

TEST(SheetMusicScore, ScoreFrameCarriesTitleAndInstrument) {
  auto job = MakeSheetJob({{4, 4, 120, 0}});
  job->sheet_title = QStringLiteral("Rock & <Roll> \"live\"");
  const QByteArray text = WriteScore(job);
  EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE "
                              "score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.0 "
                              "Partwise//EN\""));
  // Escaping has to be checked in the raw bytes, because parsing turns the entities back into
  // characters. The parsed title below then shows that the text survives the round trip.
  EXPECT_TRUE(text.contains("<work-title>Rock &amp; &lt;Roll&gt; &quot;live&quot;</work-title>"));
  const XmlNode score = testxml::ParseXml(text);
  EXPECT_EQ(score.attributes.value("version"), "3.0");
  EXPECT_EQ(score.Text("work/work-title"), "Rock & <Roll> \"live\"");
  const XmlNode* part = score.Child("part-list")->Child("score-part");
  EXPECT_EQ(part->attributes.value("id"), "P1");
  EXPECT_EQ(part->Text("part-name"), "Piano");
  EXPECT_EQ(part->Text("score-instrument/instrument-name"), "Piano");
  // This id and the one on midi-instrument must be equal, since the second refers to the first.
  EXPECT_EQ(part->Child("score-instrument")->attributes.value("id"), "P1-I3");
  EXPECT_EQ(part->Child("midi-instrument")->attributes.value("id"), "P1-I3");
  EXPECT_EQ(part->Text("midi-instrument/midi-channel"), "1");
  EXPECT_EQ(part->Text("midi-instrument/midi-program"), "1");
  EXPECT_EQ(part->Text("midi-instrument/volume"), "80");
  EXPECT_EQ(part->Text("midi-instrument/pan"), "0");
  EXPECT_EQ(score.Child("part")->attributes.value("id"), "P1");
  const auto check = testxml::ValidateMusicXml(text);
  EXPECT_TRUE(check.valid) << check.messages.toStdString();

  // For this instrument the part name becomes a single space, and the name appears just in
  // instrument-name.
  job->export_settings.instrument = "Custom";
  // Outside MusicXML's program range of 1 to 128; the writer is expected to fall back to 1.
  job->export_settings.midi_program = 300;
  const QByteArray custom = WriteScore(job);
  EXPECT_TRUE(custom.contains("<part-name> </part-name>"));
  EXPECT_TRUE(custom.contains("<instrument-name>Custom</instrument-name>"));
  EXPECT_TRUE(custom.contains("<midi-program>1</midi-program>"));
}

// Each test gets its own instance, and so an empty folder, removed with the fixture, and an empty
// message list. Messages pile up over several Write calls within one test.
class SheetMusicFile : public ::testing::Test {
 protected:
  // Writes with a fresh writer, collecting its messages.
  bool Write(const std::shared_ptr<TranscriptionJob>& job, const QString& path) {
    SheetMusic writer(job);
    // Connected before writing, or messages would be lost. With no receiver object the lambda runs
    // directly during the emit, so the list is complete when WriteMusicXml returns. The connection
    // ends with the local writer, so the captured this cannot dangle.
    QObject::connect(&writer, qOverload<std::string, bool>(&SheetMusic::Message),
                     [this](std::string message, bool fatal) {
                       messages_.push_back(message);
                       // Holds for every test using Write: a failed write may report a message,
                       // but never as fatal.
                       EXPECT_FALSE(fatal);
                     });
    return writer.WriteMusicXml(path);
  }

  QTemporaryDir folder_;
  std::vector<std::string> messages_;
};

TEST_F(SheetMusicFile, WritesToTheGivenOrTheJobsPathCreatingFolders) {
  auto job = MakeSheetJob({{4, 4, 120, 0}});
  // Neither a nor b exists yet, so the writer has to create both.
  const QString nested = folder_.filePath("a/b/score.xml");
  EXPECT_TRUE(Write(job, nested));
  EXPECT_TRUE(QFile::exists(nested));

  job->output_paths[TranscriptionJob::kSlotMusicXml] = folder_.filePath("job.xml");
  // An empty path selects the job's own MusicXML path.
  EXPECT_TRUE(Write(job, QString()));
  EXPECT_TRUE(QFile::exists(folder_.filePath("job.xml")));
  const auto check = testxml::ValidateMusicXmlFile(folder_.filePath("job.xml"));
  EXPECT_TRUE(check.valid) << check.messages.toStdString();

  job->output_paths[TranscriptionJob::kSlotMusicXml].clear();
  // With both paths empty there is nowhere to write: the call fails without a message, as the next
  // check shows for all three writes.
  EXPECT_FALSE(Write(job, QString()));
  EXPECT_TRUE(messages_.empty());
  // Counts plain files at the top level, so score.xml inside a/b is left out and job.xml is the
  // one expected.
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(SheetMusicFile, UnwritablePathGivesOneMessageAndNoFile) {
  // Supplies a known message prefix, so that the whole text can be compared. It is declared before
  // the job and therefore destroyed after it, which matters because the job's handle is made from
  // its address.
  struct Texts : StringsProvider {
    std::shared_ptr<const partivox_strings::Strings> Snapshot() const override {
      auto strings = std::make_shared<partivox_strings::Strings>();
      strings->FILE_WRITE_FAILED = "Could not write ";
      return strings;
    }
  } texts;
  auto job = MakeSheetJob({{4, 4, 120, 0}});
  job->strings = TextsHandle(&texts);
  // Running as root ignores permissions, so make paths no one can write: one below a plain
  // file, and one that is a folder.
  QFile blocker(folder_.filePath("plain"));
  // Opening for writing creates the empty file that then stands where the first path needs a
  // folder.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString below_file = folder_.filePath("plain/score.xml");
  const QString is_folder = folder_.path();
  for (const QString& path : {below_file, is_folder}) {
    // Needed for the count of one below, as Write only appends.
    messages_.clear();
    EXPECT_FALSE(Write(job, path));
    ASSERT_EQ(messages_.size(), 1u) << path.toStdString();
    EXPECT_EQ(messages_[0], "Could not write " + path.toStdString());
  }
  // Folders are listed too, so this also catches a directory created on the way to a failed write.
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList{"plain"});
}

TEST_F(SheetMusicFile, CancelledJobLeavesAnEarlierFileAlone) {
  auto job = MakeSheetJob({{4, 4, 120, 0}});
  const QString path = folder_.filePath("score.xml");
  ASSERT_TRUE(Write(job, path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  // The same QFile is opened again below, and opening fails on a file that is still open.
  file.close();

  job->Cancel(job);
  // Cancelling makes the write return false like a failure, but silently: no message may be sent.
  EXPECT_FALSE(Write(job, path));
  EXPECT_TRUE(messages_.empty());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // A file emptied or cut short by the cancelled write would differ here.
  EXPECT_EQ(file.readAll(), before);
}

}  // namespace
