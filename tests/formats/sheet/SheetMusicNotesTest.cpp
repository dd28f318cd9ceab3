// What the sheet-music writer makes of notes: note values and ties, bar lines, staves and
// backups, stems and beams, triplets and tablature. Every score is checked against the
// schema, for full measures on every staff and for every input note.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/formats/MusicXmlValidation.h"
#include "tests/formats/ScoreChecks.h"
#include "tests/formats/SheetFixtures.h"

using namespace sheetfixtures;
using testxml::XmlNode;

namespace {

const MeasureSpec kFourFour{4, 4, 120, 0};

using Starts = std::multiset<std::pair<int64_t, int>>;

// Writes the job's score and checks it. The score leaves out the note starts of `missing`
// (tablature notes no string reaches) and adds those of `added` (notes moved off a triplet).
XmlNode CheckedScore(const std::shared_ptr<TranscriptionJob>& job, const Starts& missing = {},
                     const Starts& added = {}) {
  const QByteArray text = WriteScore(job);
  const auto check = testxml::ValidateMusicXml(text);
  EXPECT_TRUE(check.valid) << check.messages.toStdString();
  XmlNode score = testxml::ParseXml(text);

  const auto measures = Measures(score);
  const int divisions = measures.empty() ? 0 : measures[0]->Text("attributes/divisions").toInt();
  const int staves = measures.empty() ? 0 : measures[0]->Text("attributes/staves").toInt();
  const int per_quarter = job->note_data.SmallestNotesPerQuarter();
  EXPECT_EQ(divisions, per_quarter * 6) << "the checks need the job's own grid";
  const std::vector<double>& starts = job->beats_analyzer.measure_starts_;
  std::vector<int64_t> lengths;
  for (size_t m = 0; m + 1 < starts.size(); ++m)
    lengths.push_back((std::llround(starts[m + 1] * per_quarter) -
                       std::llround(starts[m] * per_quarter)) * 6);
  const scorechecks::ScoreWalk walk = scorechecks::WalkScore(score, lengths, staves);
  for (const std::string& error : walk.errors) ADD_FAILURE() << error;

  Starts expected = added;
  auto lock = job->note_data.Lock();
  for (const Note& note : job->note_data.Notes())
    expected.emplace(note.StartPosition().fine_index,
                     note.key + job->export_settings.semitone_shift);
  for (const auto& start : missing) {
    const auto found = expected.find(start);
    if (found != expected.end()) expected.erase(found);
  }
  EXPECT_EQ(walk.starts, expected) << "written note starts differ from the input notes";
  return score;
}

std::vector<const XmlNode*> NotesOf(const XmlNode& measure, int staff = 1) {
  std::vector<const XmlNode*> notes;
  for (const XmlNode* note : measure.Children("note"))
    if (note->Text("staff").toInt() == staff) notes.push_back(note);
  return notes;
}

// "type[.]/duration", then r (rest), c (chord), < (tie stop), > (tie start).
std::vector<std::string> Values(const std::vector<const XmlNode*>& notes) {
  std::vector<std::string> values;
  for (const XmlNode* note : notes) {
    std::string value = note->Text("type").toStdString() + (note->Has("dot") ? "." : "") + "/" +
                        note->Text("duration").toStdString();
    if (note->Has("rest")) value += " r";
    if (note->Has("chord")) value += " c";
    for (const XmlNode* tie : note->Children("tie"))
      value += tie->attributes.value("type") == "stop" ? " <" : " >";
    values.push_back(value);
  }
  return values;
}

// Each note's beams as "number:value" joined by commas, and its stem.
std::vector<std::string> Beams(const std::vector<const XmlNode*>& notes) {
  std::vector<std::string> beams;
  for (const XmlNode* note : notes) {
    std::string text = note->Text("stem").toStdString();
    for (const XmlNode* beam : note->Children("beam"))
      text += " " + beam->attributes.value("number").toStdString() + ":" +
              beam->text.toStdString();
    beams.push_back(text);
  }
  return beams;
}

TEST(SheetMusicNotes, LengthsBecomeTiedNoteValues) {
  auto job = MakeSheetJob({kFourFour, {}});
  job->export_settings.treble_clef_start_key_idx = -1;
  // 30 divisions (a quarter and a 16th), 36, 18, then a note held across the bar line.
  SetNotes(*job, {{51, 0.0, 1.25}, {53, 1.25, 2.75}, {55, 2.75, 3.5}, {56, 3.5, 4.75}});
  const XmlNode score = CheckedScore(job);
  const auto measures = Measures(score);
  EXPECT_EQ(Values(NotesOf(*measures[0])),
            (std::vector<std::string>{"quarter/24 >", "16th/6 <", "quarter./36", "eighth./18",
                                      "eighth/12 >"}));
  EXPECT_EQ(Values(NotesOf(*measures[1])),
            (std::vector<std::string>{"eighth./18 <", "half/48 r", "quarter/24 r", "16th/6 r"}));
  const XmlNode* tied = NotesOf(*measures[0])[0];
  EXPECT_TRUE(tied->Has("notations/tied"));
  EXPECT_EQ(tied->Text("pitch/step"), "C");
  EXPECT_EQ(tied->Text("pitch/alter"), "0");
  EXPECT_EQ(tied->Text("pitch/octave"), "5");
}

TEST(SheetMusicNotes, ChordsTieEveryMemberAndStavesBackUp) {
  auto job = MakeSheetJob({kFourFour, {}});
  // A treble chord of 30 divisions, a bass note over both measures, a bass rest after it.
  SetNotes(*job, {{51, 0.0, 1.25}, {55, 0.0, 1.25}, {58, 0.0, 1.25}, {20, 0.0, 6.0}});
  const XmlNode score = CheckedScore(job);
  const auto measures = Measures(score);
  const auto treble = NotesOf(*measures[0], 1);
  ASSERT_GE(treble.size(), 6u);
  EXPECT_EQ(Values({treble.begin(), treble.begin() + 6}),
            (std::vector<std::string>{"quarter/24 >", "quarter/24 c >", "quarter/24 c >",
                                      "16th/6 <", "16th/6 c <", "16th/6 c <"}));
  EXPECT_EQ(Values(NotesOf(*measures[0], 2)), (std::vector<std::string>{"whole/96 >"}));
  EXPECT_EQ(Values(NotesOf(*measures[1], 2)), (std::vector<std::string>{"half/48 <", "half/48 r"}));
  // Treble notes, one backup of the whole measure, then the bass notes.
  for (const XmlNode* measure : measures) {
    const auto backups = measure->Children("backup");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0]->Text("duration"), "96");
    EXPECT_EQ(measure->children.back().Text("staff"), "2");
  }
  EXPECT_EQ(NotesOf(*measures[0], 2)[0]->Text("stem"), "none");
}

TEST(SheetMusicNotes, KeySignatureSpellsPitches) {
  // B0 in C-flat major and C1 in C-sharp major, then key 2 with a shift of a semitone.
  auto job = MakeSheetJob({{4, 4, 120, -7}, {4, 4, 0, 7}});
  job->export_settings.treble_clef_start_key_idx = 88;
  SetNotes(*job, {{2, 0.0, 4.0}, {3, 4.0, 8.0}});
  const XmlNode score = CheckedScore(job);
  const auto measures = Measures(score);
  const XmlNode* b0 = NotesOf(*measures[0])[0];
  EXPECT_EQ(b0->Text("pitch/step") + b0->Text("pitch/alter") + b0->Text("pitch/octave"), "C-11");
  const XmlNode* c1 = NotesOf(*measures[1])[0];
  EXPECT_EQ(c1->Text("pitch/step") + c1->Text("pitch/alter") + c1->Text("pitch/octave"), "B10");

  auto shifted = MakeSheetJob({{4, 4, 120, 0}});
  shifted->export_settings.semitone_shift = 1;  // C major becomes D-flat major
  SetNotes(*shifted, {{51, 0.0, 4.0}});
  const XmlNode shifted_score = CheckedScore(shifted);
  const XmlNode* d_flat = NotesOf(*Measures(shifted_score)[0])[0];
  EXPECT_EQ(d_flat->Text("pitch/step") + d_flat->Text("pitch/alter"), "D-1");
}

TEST(SheetMusicNotes, ShortNotesAreBeamedByQuarterBeat) {
  const struct {
    const char* name;
    MeasureSpec measure;
    std::vector<NoteSpec> notes;
    std::vector<std::string> beams;
  } cases[] = {
      {"eighth and two 16ths", kFourFour,
       {{51, 0, 0.5}, {53, 0.5, 0.75}, {55, 0.75, 1}, {51, 1, 4}},
       {"down 1:begin", "down 1:continue 2:begin", "down 1:end 2:end", "down"}},
      {"16th then dotted eighth", kFourFour,
       {{51, 0, 0.25}, {53, 0.25, 1}, {51, 1, 4}},
       {"down 1:begin 2:forward hook", "down 1:end", "down"}},
      {"dotted eighth then 16th", kFourFour,
       {{51, 0, 0.75}, {53, 0.75, 1}, {51, 1, 4}},
       {"down 1:begin", "down 1:end 2:backward hook", "down"}},
      {"6/8 in pairs", {6, 8, 120, 0},
       {{51, 0, 0.5}, {53, 0.5, 1}, {55, 1, 1.5}, {56, 1.5, 2}, {58, 2, 2.5}, {60, 2.5, 3}},
       {"down 1:begin", "down 1:end", "down 1:begin", "down 1:end", "down 1:begin",
        "down 1:end"}},
      {"one key below the middle line", kFourFour,
       {{49, 0, 0.5}, {49, 0.5, 1}, {48, 1, 1.5}, {47, 1.5, 2}, {49, 2, 4}},
       {"down 1:begin", "down 1:end", "up 1:begin", "up 1:end", "up"}},
  };
  for (const auto& c : cases) {
    auto job = MakeSheetJob({c.measure});
    job->export_settings.treble_clef_start_key_idx = -1;
    SetNotes(*job, c.notes);
    const XmlNode score = CheckedScore(job);
    std::vector<const XmlNode*> pitched;
    for (const XmlNode* note : NotesOf(*Measures(score)[0]))
      if (!note->Has("rest")) pitched.push_back(note);
    EXPECT_EQ(Beams(pitched), c.beams) << c.name;
  }
}

// Notes at keys 53, 54, ... on the first `count` thirds of a triplet spanning the first
// quarter note, recorded at `times` (quarter notes) or else at their thirds.
std::vector<Note> TripletOverFirstQuarter(TranscriptionJob& job, int count,
                                          const std::vector<double>& times = {}) {
  const NotePosition start = job.note_data.PositionAtTime(0.0, 0);
  const NotePosition stop = job.note_data.PositionAtTime(kSecondsPerQuarter, 1);
  auto triplet = std::make_shared<Triplet>(start, stop);
  EXPECT_TRUE(triplet->valid);
  std::vector<Note> notes;
  for (int i = 0; i < count; ++i) {
    Note note(53 + i, times.empty() ? triplet->parts[size_t(i)].first.time
                                    : times[size_t(i)] * kSecondsPerQuarter);
    note.triplet = triplet;
    note.triplet_index = i;
    notes.push_back(note);
  }
  return notes;
}

TEST(SheetMusicNotes, TripletThirdsAreWrittenAsTripletEighths) {
  auto job = MakeSheetJob({kFourFour});
  job->export_settings.treble_clef_start_key_idx = -1;
  std::vector<Note> notes = TripletOverFirstQuarter(*job, 3);
  notes.emplace_back(51, 1.0 * kSecondsPerQuarter, 4.0 * kSecondsPerQuarter);
  job->note_data.SetNotes({}, notes);

  const XmlNode score = CheckedScore(job);
  const auto written = NotesOf(*Measures(score)[0]);
  ASSERT_EQ(written.size(), 4u);
  EXPECT_EQ(Values(written), (std::vector<std::string>{"eighth/8", "eighth/8", "eighth/8",
                                                       "half./72"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(written[size_t(i)]->Text("time-modification/actual-notes"), "3");
    EXPECT_EQ(written[size_t(i)]->Text("time-modification/normal-notes"), "2");
  }
  EXPECT_EQ(written[0]->Child("notations")->Child("tuplet")->attributes.value("type"), "start");
  EXPECT_FALSE(written[1]->Has("notations"));
  EXPECT_EQ(written[2]->Child("notations")->Child("tuplet")->attributes.value("type"), "stop");
  EXPECT_EQ(Beams({written.begin(), written.begin() + 3}),
            (std::vector<std::string>{"down 1:begin 2:begin", "down 1:continue 2:continue",
                                      "down 1:end 2:end"}));
}

TEST(SheetMusicNotes, TripletNoteRecordedLateIsNotLost) {
  // The third note of the triplet was played late: its time lies after the next note's
  // onset, while it is written at its third. It must be written all the same.
  auto job = MakeSheetJob({kFourFour});
  job->export_settings.treble_clef_start_key_idx = -1;
  std::vector<Note> notes = TripletOverFirstQuarter(*job, 3, {0.0, 1.0 / 3.0, 1.2});
  notes.emplace_back(51, 1.0 * kSecondsPerQuarter, 4.0 * kSecondsPerQuarter);
  job->note_data.SetNotes({}, notes);
  CheckedScore(job);
}

TEST(SheetMusicNotes, NoteCuttingIntoATripletUndoesIt) {
  // A note starting inside the triplet's empty last third: the triplet is written as plain
  // notes so the measure keeps its length.
  auto job = MakeSheetJob({kFourFour});
  job->export_settings.treble_clef_start_key_idx = -1;
  std::vector<Note> notes = TripletOverFirstQuarter(*job, 2);
  notes.emplace_back(51, 0.75 * kSecondsPerQuarter, 4.0 * kSecondsPerQuarter);
  job->note_data.SetNotes({}, notes);
  // The second triplet note goes back to its own grid step.
  const XmlNode score = CheckedScore(job, {{8, 54}}, {{6, 54}});
  EXPECT_FALSE(Measures(score)[0]->Has("note/time-modification"));
}

TEST(SheetMusicNotes, TablatureChordsGetStringsAndUnplacedNotesLeaveNoHole) {
  auto job = MakeSheetJob({kFourFour, {}});
  job->export_settings.tablature = true;
  job->export_settings.string_keys = {43, 38, 34, 29, 24, 19};
  ASSERT_LT(job->export_settings.frets, 0);  // no fret count chosen: the default reach
  // A chord on three strings, a chord whose lowest note is below every string, then a note
  // no string reaches at all, then a plain note.
  SetNotes(*job, {{19, 0, 2}, {26, 0, 2}, {31, 0, 2},
                  {10, 2, 4}, {45, 2, 4},
                  {5, 4, 6}, {40, 6, 8}});
  const XmlNode score = CheckedScore(job, {{48, 10}, {96, 5}});
  const auto measures = Measures(score);
  const auto first = NotesOf(*measures[0]);
  std::vector<std::string> placed;
  for (const XmlNode* note : first)
    placed.push_back(note->Text("notations/technical/string").toStdString() + "/" +
                     note->Text("notations/technical/fret").toStdString() +
                     (note->Has("chord") ? " c" : "") + " " + note->Text("stem").toStdString());
  EXPECT_EQ(placed, (std::vector<std::string>{"6/0 none", "5/2 c none", "4/2 c none",
                                              "1/2 none"}));
  EXPECT_EQ(Values(NotesOf(*measures[1])), (std::vector<std::string>{"half/48 r", "half/48"}));
  EXPECT_EQ(NotesOf(*measures[1])[1]->Text("notations/technical/string"), "2");
}

TEST(SheetMusicNotes, EmptyStaffIsOneRestPerMeasure) {
  auto job = MakeSheetJob({kFourFour, {3, 4}});
  SetNotes(*job, {{60, 0, 7}});
  const XmlNode score = CheckedScore(job);
  const auto measures = Measures(score);
  EXPECT_EQ(Values(NotesOf(*measures[0], 2)), (std::vector<std::string>{"whole/96 r"}));
  EXPECT_EQ(Values(NotesOf(*measures[1], 2)), (std::vector<std::string>{"half/48 r", "quarter/24 r"}));
  EXPECT_EQ(Values(NotesOf(*measures[1], 1)), (std::vector<std::string>{"half./72 <"}));
}

}  // namespace
