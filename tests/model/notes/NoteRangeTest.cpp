/*
 * Checks what applying a NoteRangeSettings value does to the notes of a job, and how the export
 * settings divide those notes among staves. Each test fills a fresh song job through SetNotes. The
 * staff test then edits the job's settings in place between queries, so its later assertions build
 * on the earlier edits and their order matters.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "tests/model/JobFixtures.h"
#include "model/settings/NoteRangeSettings.h"
#include "model/job/TranscriptionJob.h"

using fixtures::ExpectConsistent;
using fixtures::MakeNote;
using fixtures::MakeSongJob;

namespace {
NoteRangeSettings Range(int shift, int lowest, int highest, bool remove) {
  NoteRangeSettings range;
  range.semitone_shift = shift;
  range.lowest_note_idx = lowest;
  range.highest_note_idx = highest;
  range.remove_notes_outside_range = remove;
  return range;
}
}  // namespace

TEST(NoteRange, FoldsShiftsAndFitsKeysIntoTheRange) {
  // The shift comes first and folds by octaves back onto keys 0..87; only then does the range
  // apply. With removal off, a key outside it moves by octaves, so a range of fewer than twelve
  // keys widens until each pitch class fits: 40..45 becomes 34..45 and key 50 drops to 38. With
  // removal on, a key outside is dropped instead.
  struct Case {
    int key;
    NoteRangeSettings range;
    int expected;  // -1: removed
  } cases[] = {
      {80, Range(12, 0, 87, false), 80},   // 92 folds to 80
      {80, Range(12, 0, 70, true), -1},
      {80, Range(12, 0, 70, false), 68},
      {5, Range(-12, 24, 87, false), 29},  // -7 folds to 5, raised by two octaves
      {5, Range(-12, 0, 87, true), 5},
      {50, Range(0, 40, 45, false), 38},   // the range widens to 34..45
      {50, Range(0, 40, 45, true), -1},
      {20, Range(0, 2, 5, false), 8},      // the range widens to 0..11
      {60, Range(0, 85, 87, false), 84},   // the range widens to 76..87
      {60, Range(0, 85, 87, true), -1},
      {40, Range(0, 0, 87, false), 40},
  };
  for (const Case& c : cases) {
    auto job = MakeSongJob();
    NoteData& data = job->note_data;
    data.SetNotes({MakeNote(c.key, 1.0)}, {MakeNote(c.key, 1.0, 1.5), MakeNote(30, 2.0)});
    data.ApplyNoteRange(c.range);
    ExpectConsistent(*job);
    const Note* moved = nullptr;
    // The key may have changed, so the note is found by its start; the other note starts at 2.0 s
    // and cannot match.
    for (const Note& note : data.Notes())
      if (note.start_time == 1.0) moved = &note;
    if (c.expected < 0) {
      EXPECT_EQ(moved, nullptr) << c.key;
    } else {
      ASSERT_NE(moved, nullptr) << c.key;
      EXPECT_EQ(moved->key, c.expected) << c.key << " " << c.range.lowest_note_idx;
      EXPECT_DOUBLE_EQ(moved->stop_time, 1.5);
    }
    EXPECT_EQ(data.Candidates()[0].key, c.key) << "candidates stay";
  }
}

TEST(NoteRange, RemovalRebuildsTheListAndSignalsOnce) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  data.SetNotes({}, {MakeNote(10, 0.0), MakeNote(60, 1.0), MakeNote(30, 2.0)});
  QSignalSpy changed(&data, &NoteData::NotesChanged);
  // Keys 10 and 60 both fall outside 20..50, yet the two removals must share one signal.
  data.ApplyNoteRange(Range(0, 20, 50, true));
  ASSERT_EQ(data.Notes().size(), 1u);
  EXPECT_EQ(data.Notes()[0].key, 30);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(data.Notes()[0].start.grid_index, 16);
  ExpectConsistent(*job);
}

TEST(NoteRange, StavesAndTheirNotes) {
  auto job = MakeSongJob();
  NoteData& data = job->note_data;
  Note low = MakeNote(20, 0.0), high = MakeNote(60, 1.0), grouped = MakeNote(45, 2.0);
  grouped.group = 3;
  high.group = 2;
  data.SetNotes({}, {low, high, grouped});
  ExportSettings& settings = job->export_settings;

  auto keys = [&](int staff) {
    std::vector<int> result;
    for (const Note* note : data.NotesForStaff(staff)) result.push_back(note->key);
    return result;
  };
  EXPECT_EQ(data.Staves(), (std::vector<int>{0, 1}));  // start key 39
  EXPECT_EQ(keys(0), (std::vector<int>{60, 45}));
  EXPECT_EQ(keys(1), (std::vector<int>{20}));
  EXPECT_TRUE(keys(2).empty());

  settings.treble_clef_start_key_idx = -1;
  EXPECT_EQ(data.Staves(), (std::vector<int>{0}));
  EXPECT_FALSE(data.HasStaff(1));
  settings.treble_clef_start_key_idx = 88;
  EXPECT_EQ(data.Staves(), (std::vector<int>{1}));
  EXPECT_EQ(keys(1), (std::vector<int>{20, 60, 45}));

  // By track: a group without an entry is treble, and the job's map is left as it is.
  settings.assign_clef_by_track = true;
  // low has the default group 1 and goes to staff 1, while grouped has group 3, which the map
  // lacks. The size check below would catch a lookup that inserts missing groups, as operator[]
  // does.
  settings.staff_by_group = {{1, 1}, {2, 0}};
  EXPECT_EQ(keys(0), (std::vector<int>{60, 45}));
  EXPECT_EQ(keys(1), (std::vector<int>{20}));
  EXPECT_EQ(settings.staff_by_group.size(), 2u);

  // Tablature overrides the track assignment, which is still on: all notes go to staff 2, in list
  // order.
  settings.tablature = true;
  EXPECT_EQ(data.Staves(), (std::vector<int>{2}));
  EXPECT_TRUE(data.HasStaff(2));
  EXPECT_EQ(keys(2), (std::vector<int>{20, 60, 45}));
}
