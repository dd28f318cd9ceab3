// Triplets on every grid: a triplet made in the document stays a triplet when the editor's or
// the export's smallest notes per quarter is another one, the written score is valid, keeps
// every measure full and closes every tuplet it opens, and the export follows the editor's
// grid through undo and redo.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "model/undo/UndoRedoAction.h"
#include "tests/formats/MusicXmlValidation.h"
#include "tests/formats/ScoreChecks.h"
#include "tests/formats/SheetFixtures.h"

using namespace sheetfixtures;
using testxml::XmlNode;

namespace {

const MeasureSpec kFourFour{4, 4, 120, 0};
const int kGrids[] = {4, 8, 16, 32};

// The notes of a kind at indices below `selected` are the triplet's selection; the document
// is on the default grid (4 per quarter) when the triplet is made.
struct TripletKind {
  const char* name;
  std::vector<NoteSpec> notes;
  size_t selected;
  size_t triplet_notes;  // notes the document puts in the triplet; 0 when it allows none
};

const TripletKind kKinds[] = {
    {"eighth", {{60, 1.0, 4.0 / 3}, {62, 4.0 / 3, 5.0 / 3}, {64, 5.0 / 3, 2.0}}, 3, 3},
    {"quarter", {{60, 2.0, 8.0 / 3}, {62, 8.0 / 3, 10.0 / 3}, {64, 10.0 / 3, 4.0}}, 3, 3},
    // Three in the time of an eighth: no allowed triplet length at any grid, so the notes
    // stay plain and must still fill their measure.
    {"sixteenth", {{60, 1.0, 7.0 / 6}, {62, 7.0 / 6, 8.0 / 6}, {64, 8.0 / 6, 1.5}}, 3, 0},
    // A note held from the third beat across the triplet and the bar line: it is tied
    // through every third, a chord member of each.
    {"across a tie",
     {{60, 3.0, 10.0 / 3}, {62, 10.0 / 3, 11.0 / 3}, {64, 11.0 / 3, 4.0}, {48, 2.0, 5.0}},
     3, 3},
    // Chords on the first and last thirds: one bracket all the same.
    {"chords",
     {{60, 1.0, 4.0 / 3}, {67, 1.0, 4.0 / 3}, {62, 4.0 / 3, 5.0 / 3}, {64, 5.0 / 3, 2.0},
      {71, 5.0 / 3, 2.0}},
     5, 5},
};

size_t TripletNotes(TranscriptionJob& job) {
  auto lock = job.note_data.Lock();
  size_t count = 0;
  for (const Note& note : job.note_data.Notes()) count += note.InTriplet();
  return count;
}

// Makes the notes at those indices one triplet through the undo queue, as the editor does;
// false when the document refuses.
bool MakeTriplet(TranscriptionJob& job, const std::set<size_t>& indices) {
  auto action = job.note_data.MakeTripletAction(job.note_data.NotesAt(indices), false);
  if (action) job.actions.DoAction(action);
  return action != nullptr;
}

std::shared_ptr<TranscriptionJob> MakeTripletJob(const TripletKind& kind) {
  auto job = MakeSheetJob({kFourFour, kFourFour});
  job->export_settings.treble_clef_start_key_idx = -1;  // one staff: the checks count one
  SetNotes(*job, kind.notes);
  std::set<size_t> selection;
  for (size_t i = 0; i < kind.selected; ++i) selection.insert(i);
  EXPECT_EQ(MakeTriplet(*job, selection), kind.triplet_notes > 0) << kind.name;
  EXPECT_EQ(TripletNotes(*job), kind.triplet_notes) << kind.name;
  return job;
}

struct ScoreFacts {
  int divisions = 0;
  size_t time_modified = 0;  // time-modified notes of the document's triplet notes' keys
  int tuplet_starts = 0;
  int tuplet_stops = 0;
  bool tuplets_nest = true;  // every start closed by a stop before the next start
};

// Writes the job's score, checks it against the schema and for full measures on the export
// grid, and gathers its triplet marks.
ScoreFacts CheckedScore(const std::shared_ptr<TranscriptionJob>& job, int grid,
                        const std::string& where) {
  const QByteArray text = WriteScore(job);
  const auto check = testxml::ValidateMusicXml(text);
  EXPECT_TRUE(check.valid) << where << "\n" << check.messages.toStdString();
  const XmlNode score = testxml::ParseXml(text);
  const auto measures = Measures(score);

  ScoreFacts facts;
  if (measures.empty()) {
    ADD_FAILURE() << where << ": no measures";
    return facts;
  }
  facts.divisions = measures[0]->Text("attributes/divisions").toInt();
  const int staves = std::max(1, measures[0]->Text("attributes/staves").toInt());
  const std::vector<double>& starts = job->beats_analyzer.measure_starts_;
  std::vector<int64_t> lengths;
  for (size_t m = 0; m + 1 < starts.size(); ++m)
    lengths.push_back((std::llround(starts[m + 1] * grid) - std::llround(starts[m] * grid)) * 6);
  for (const std::string& error : scorechecks::WalkScore(score, lengths, staves).errors)
    ADD_FAILURE() << where << ": " << error;

  std::set<int> triplet_keys;
  {
    auto lock = job->note_data.Lock();
    for (const Note& note : job->note_data.Notes())
      if (note.triplet) triplet_keys.insert(note.key);
  }
  bool open = false;
  for (const XmlNode* measure : measures)
    for (const XmlNode* note : measure->Children("note")) {
      if (note->Has("time-modification") && triplet_keys.count(scorechecks::KeyOfPitch(*note)))
        ++facts.time_modified;
      const XmlNode* notations = note->Child("notations");
      if (notations == nullptr) continue;
      for (const XmlNode* tuplet : notations->Children("tuplet")) {
        const bool start = tuplet->attributes.value("type") == "start";
        (start ? facts.tuplet_starts : facts.tuplet_stops)++;
        if (start == open) facts.tuplets_nest = false;
        open = start;
      }
    }
  if (open) facts.tuplets_nest = false;
  return facts;
}

void ExpectTripletsWritten(const std::shared_ptr<TranscriptionJob>& job, int grid,
                           size_t triplet_notes, const std::string& where) {
  const ScoreFacts facts = CheckedScore(job, grid, where);
  EXPECT_EQ(facts.divisions, grid * 6) << where;
  EXPECT_EQ(facts.time_modified, triplet_notes) << where;
  EXPECT_EQ(facts.tuplet_starts, facts.tuplet_stops) << where;
  EXPECT_EQ(facts.tuplet_starts, triplet_notes > 0 ? 1 : 0) << where;
  EXPECT_TRUE(facts.tuplets_nest) << where;
}

std::shared_ptr<UndoRedoAction> GridEdit(TranscriptionJob& job, int grid) {
  auto edit = job.MakeAction(SMALLEST_NOTES_PER_QUARTER);
  edit->smallest_notes_per_quarter_changes = {{grid, job.note_data.SmallestNotesPerQuarter()}};
  return edit;
}

}  // namespace

TEST(TripletGrids, TripletsSurviveEveryExportAndEditorGrid) {
  for (const TripletKind& kind : kKinds) {
    for (int grid : kGrids) {
      const std::string where = std::string(kind.name) + " at " + std::to_string(grid);
      auto job = MakeTripletJob(kind);

      // Only the export's grid differs from the editor's.
      job->export_settings.smallest_notes_per_quarter = grid;
      ExpectTripletsWritten(job, grid, kind.triplet_notes, where + ", export grid");
      EXPECT_EQ(TripletNotes(*job), kind.triplet_notes) << where << ": the writer works on a copy";

      // The editor's grid changes: the document keeps its triplets and the export follows.
      job->export_settings.smallest_notes_per_quarter = 4;
      job->actions.DoAction(GridEdit(*job, grid));
      EXPECT_EQ(TripletNotes(*job), kind.triplet_notes) << where << ", editor grid";
      ExpectTripletsWritten(job, grid, kind.triplet_notes, where + ", editor grid");
    }
  }
}

TEST(TripletGrids, TablatureTripletsWithoutStringsStayBalanced) {
  // Guitar strings with a five-fret reach. The first triplet opens on a chord of two open
  // strings and ends on a chord whose upper note no string reaches; its middle note is out
  // of reach as well. The second has no string for its two later notes at all.
  for (int grid : kGrids) {
    const std::string where = "tablature at " + std::to_string(grid);
    auto job = MakeSheetJob({kFourFour, kFourFour});
    job->export_settings.tablature = true;
    job->export_settings.string_keys = {43, 38, 34, 29, 24, 19};
    job->export_settings.frets = 5;
    SetNotes(*job, {{43, 1.0, 4.0 / 3}, {38, 1.0, 4.0 / 3}, {70, 4.0 / 3, 5.0 / 3},
                    {72, 5.0 / 3, 2.0}, {40, 5.0 / 3, 2.0},
                    {34, 4.0, 14.0 / 3}, {75, 14.0 / 3, 16.0 / 3}, {77, 16.0 / 3, 6.0}});
    ASSERT_TRUE(MakeTriplet(*job, {0, 1, 2, 3, 4}));
    ASSERT_TRUE(MakeTriplet(*job, {5, 6, 7}));
    job->export_settings.smallest_notes_per_quarter = grid;

    const ScoreFacts facts = CheckedScore(job, grid, where);
    EXPECT_EQ(facts.tuplet_starts, 2) << where;
    EXPECT_EQ(facts.tuplet_stops, 2) << where;
    EXPECT_TRUE(facts.tuplets_nest) << where;
  }
}

TEST(TripletGrids, GridEditUndoAndRedoExportOnTheEditorsGrid) {
  auto job = MakeTripletJob(kKinds[0]);
  for (int grid : {8, 16}) {
    job->actions.DoAction(GridEdit(*job, grid));
    job->actions.Undo();
    EXPECT_EQ(job->note_data.SmallestNotesPerQuarter(), 4);
    EXPECT_EQ(job->export_settings.smallest_notes_per_quarter, 4) << "undo of " << grid;
    ExpectTripletsWritten(job, 4, 3, "undone " + std::to_string(grid));

    job->actions.Redo();
    EXPECT_EQ(job->note_data.SmallestNotesPerQuarter(), grid);
    EXPECT_EQ(job->export_settings.smallest_notes_per_quarter, grid) << "redo of " << grid;
    ExpectTripletsWritten(job, grid, 3, "redone " + std::to_string(grid));
    job->actions.Undo();
    EXPECT_EQ(job->export_settings.smallest_notes_per_quarter, 4);
  }

  // Undoing an edit that left the grid alone keeps an export grid chosen on its own.
  job->export_settings.smallest_notes_per_quarter = 8;
  auto lock_edit = job->MakeAction(NOTE_SET_LOCK);
  lock_edit->locks = {{true, {0}}};
  job->actions.DoAction(lock_edit);
  job->actions.Undo();
  EXPECT_EQ(job->export_settings.smallest_notes_per_quarter, 8);
}
