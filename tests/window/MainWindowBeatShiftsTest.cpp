// The measure panel's beat shifts pressed far past where they can move the beats: every press
// either moves them or is refused with a word, and every state saves and reopens.
#include "MeasurePanelFixture.h"
#include "formats/project/ProjectFileLimits.h"

namespace {

std::vector<double> BeatTimes(const TranscriptionJob& job) {
  std::vector<double> times;
  for (const Beat& beat : job.beats) times.push_back(beat.time);
  return times;
}

}  // namespace

// Each press of ">" moves every beat one place later and puts the second-to-last beat halfway
// to the last, so the last spacing halves; "<" does the same with the first. Sixty presses
// of each would put two beats at one time, which a project file cannot hold: the presses that
// would are refused with a word and record nothing, and Ctrl+S after every press saves a
// project that reopens with the job's beats and notes. Undo and redo then walk back and
// forth through the presses.
TEST_F(MeasurePanel, ShiftsPressedPastTheirEndSaveAndReopenAfterEveryPress) {
  MainWindow& w = MakeWindow();
  CloseBoxesAsTheyCome();
  const std::vector<Note> notes = {Note(67, 0.1, 0.3), Note(60, 1.0, 1.5), Note(64, 9.6, 9.9)};
  auto job = ShowJob(5, -1.0, notes);
  const QString project = GiveProjectFile(*job);
  ASSERT_NO_FATAL_FAILURE(ShowActive(w));
  const Ui_MainWindow& f = *w.Form();
  const QString refused =
      QString::fromStdString(manager_->language_strings_.GUI_SHIFT_BEATS_REFUSED);
  ASSERT_FALSE(refused.isEmpty());

  struct Shift {
    const char* name;
    QPushButton* button;
  };
  int steps = 0;
  for (const Shift& shift :
       {Shift{">", f.shift_beats_right_button}, Shift{"<", f.shift_beats_left_button}}) {
    int refusals = 0;
    for (int press = 1; press <= 60; ++press) {
      SCOPED_TRACE(std::string(shift.name) + " press " + std::to_string(press));
      const std::vector<double> before = BeatTimes(*job);
      w.statusBar()->clearMessage();
      const int mark = Mark();
      QTest::mouseClick(shift.button, Qt::LeftButton);
      if (BeatTimes(*job) == before) {
        ++refusals;
        EXPECT_EQ(w.statusBar()->currentMessage(), refused);
        EXPECT_TRUE(LogSince(mark).filter("Do/Redo").isEmpty())
            << LogSince(mark).join(" | ").toStdString();
      } else {
        ++steps;
        EXPECT_NE(w.statusBar()->currentMessage(), refused);
      }
      const auto reopened = SaveAndReopen(*job, project);
      ASSERT_TRUE(box_texts_.isEmpty());
      ASSERT_NE(reopened, nullptr);
      const std::vector<Note> kept = reopened->note_data.NotesCopy();
      ASSERT_EQ(kept.size(), notes.size());
      for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].key, notes[i].key);
        EXPECT_DOUBLE_EQ(kept[i].start_time, notes[i].start_time);
      }
    }
    // The spacing halves about 48 times before it reaches the times' precision.
    EXPECT_GT(refusals, 0) << shift.name;
  }

  // Back through the presses the history keeps and forward again: each state is one a save
  // takes.
  const std::vector<double> end = BeatTimes(*job);
  int undone = 0;
  while (f.action_undo->isEnabled()) {
    Type(Qt::Key_Z, Qt::ControlModifier);
    ++undone;
    ASSERT_TRUE(project_limits::BeatsStorable(job->beats, job->start_time, job->stop_time))
        << "undo " << undone;
  }
  EXPECT_EQ(undone, std::min(steps, 40));
  for (int i = 1; i <= undone; ++i) {
    Type(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_TRUE(project_limits::BeatsStorable(job->beats, job->start_time, job->stop_time))
        << "redo " << i;
  }
  EXPECT_EQ(BeatTimes(*job), end);
  EXPECT_NE(SaveAndReopen(*job, project), nullptr);
}
