// The measure panel's edits on a shown, editable job: the measure buttons and value controls
// as undo steps, the measure numbering, time signatures saved and reopened, edits a project
// file could not store refused, and numbers typed in the boxes.
#include "MeasurePanelFixture.h"
#include "window/main/BeatEditRefusal.h"

TEST_F(MeasurePanel, MeasureButtonsAreOneUndoStepEach) {
  MainWindow& w = MakeWindow();
  auto job = ShowJob(5);
  const Ui_MainWindow& f = *w.Form();
  const std::vector<Beat> before = job->beats;

  Select(8);  // measure index 2
  int mark = Mark();
  f.beat_add_button->click();
  EXPECT_EQ(Measures(*job), 6);
  EXPECT_EQ(LogSince(mark), (QStringList{"Add measure", "Doubling measure_idx=2, all_following=0, last beat at 10",
                                         "Do/Redo DOUBLE_MEASURES"}));
  job->actions.Undo();
  EXPECT_EQ(job->beats.size(), before.size());
  EXPECT_EQ(Measures(*job), 5);

  // Doubling stops at the next change of time signature (3/4 from measure index 4 on).
  job->beats[16].time_signature_top = 3;
  job->beats_analyzer.UpdateMeasures();
  Select(8);
  f.beat_double_button->click();
  EXPECT_EQ(Measures(*job), 7);
  job->actions.Undo();

  // Remove the last measure (halving it is greyed: no measure follows to join).
  Select(16);
  EXPECT_FALSE(f.beat_halve_button->isEnabled());
  mark = Mark();
  f.beat_remove_button->click();
  EXPECT_EQ(LogSince(mark),
            (QStringList{"Remove measure", "Deleting measure_idx=4", "Do/Redo DELETE_MEASURE"}));
  EXPECT_EQ(Measures(*job), 4);
  job->actions.Undo();
  EXPECT_EQ(Measures(*job), 5);

  // Halve from the first measure of five in 4/4: an even run, 0..3, becomes two measures.
  job->beats[16].time_signature_top = Beat::kUnchanged;
  job->beats_analyzer.UpdateMeasures();
  Select(0);
  f.beat_halve_button->click();
  EXPECT_EQ(Measures(*job), 3);
  EXPECT_EQ(LogTexts().filter("Halving: measure_idx=0, last beat at 10").size(), 1);

  // Out of range: nothing at all.
  mark = Mark();
  w.DeleteMeasure(-1);
  w.DeleteMeasure(Measures(*job));
  w.HalveMeasures(Measures(*job));
  EXPECT_TRUE(LogSince(mark).isEmpty());
}

// x1/2 joins a measure with the next of its time signature: it is greyed where none follows
// (the last measure, a measure before another time signature) and says so if reached anyway.
// x2 and + on beats too close to double are refused with their word before anything is
// recorded, so that no undo step changes nothing and the reason is not on standard output
// alone.
TEST_F(MeasurePanel, HalvingAndDoublingThatWouldChangeNothingAreRefusedWithAWord) {
  MainWindow& w = MakeWindow();
  auto job = ShowJob(5);
  ASSERT_NO_FATAL_FAILURE(ShowActive(w));
  const Ui_MainWindow& f = *w.Form();
  const LanguageStrings& s = manager_->language_strings_;
  // 3/4 from measure index 3 on: measure 2 has no 4/4 measure after it.
  job->beats[12].time_signature_top = 3;
  job->beats_analyzer.UpdateMeasures();
  const struct {
    int downbeat;
    bool halves;
  } measures[] = {{0, true}, {4, true}, {8, false}, {12, true}, {16, false}};
  for (const auto& m : measures) {
    Select(m.downbeat);
    EXPECT_EQ(f.beat_halve_button->isEnabled(), m.halves) << "beat " << m.downbeat;
  }
  const std::vector<Beat> before = job->beats;
  int mark = Mark();
  w.HalveMeasures(Measures(*job) - 1);
  EXPECT_EQ(w.statusBar()->currentMessage().toStdString(), s.GUI_HALVE_MEASURES_REFUSED);
  EXPECT_TRUE(LogSince(mark).filter("Do/Redo").isEmpty());
  EXPECT_EQ(job->beats.size(), before.size());

  // The first measure's second beat 15 ms after its first: a midpoint would lie 7.5 ms away.
  job->beats[1].time = 0.015;
  job->beats_analyzer.UpdateMeasures();
  for (QPushButton* button : {f.beat_double_button, f.beat_add_button}) {
    SCOPED_TRACE(button->objectName().toStdString());
    w.statusBar()->clearMessage();
    Select(0);
    mark = Mark();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(w.statusBar()->currentMessage().toStdString(), s.GUI_DOUBLE_BEATS_REFUSED)
        << LogSince(mark).join(" | ").toStdString();
    EXPECT_TRUE(LogSince(mark).filter("Do/Redo").isEmpty())
        << LogSince(mark).join(" | ").toStdString();
    EXPECT_EQ(job->beats.size(), before.size());
    EXPECT_FALSE(f.action_undo->isEnabled());
  }
}

TEST_F(MeasurePanel, APendingEditIsCommittedFirstAndUndoneSeparately) {
  MainWindow& w = MakeWindow();
  auto job = ShowJob(5);
  Select(8);
  // A beat-move gesture still pending: the measure command records it first.
  DisplayManager& d = *w.Display();
  const double moved_time = job->beats[5].time + 0.1;
  auto move = job->MakeAction(BEAT_MOVE);
  BeatMoveParams params;
  params.beat_idx = 5;
  params.beat_idxs = {5};
  params.time = moved_time;
  params.earlier_anchor = job->beats[4].time;
  params.later_anchor = job->beats[6].time;
  move->beat_moves.push_back(params);
  d.pending_beat_move_ = move;
  w.Form()->beat_add_button->click();
  EXPECT_EQ(Measures(*job), 6);
  job->actions.Undo();  // only the doubling
  EXPECT_EQ(Measures(*job), 5);
  EXPECT_NEAR(job->beats[5].time, moved_time, 1e-9);
}

TEST_F(MeasurePanel, GuardsAndShifts) {
  MainWindow& w = MakeWindow();
  const Ui_MainWindow& f = *w.Form();
  int mark = Mark();
  f.beat_add_button->click();
  f.shift_beats_left_button->click();
  f.beat_measure_spinbox->setValue(7);
  EXPECT_TRUE(LogSince(mark).isEmpty());

  auto job = ShowJob(5);
  Select(-1);  // nothing selected: the shifts still act, the measure buttons do not
  mark = Mark();
  f.beat_add_button->click();
  f.shift_beats_right_button->click();
  f.shift_beats_left_button->click();
  EXPECT_EQ(LogSince(mark), (QStringList{"Shift beats right", "Do/Redo SHIFT_BEATS", "Shift beats left",
                                         "Do/Redo SHIFT_BEATS"}));

  // A job that is not editable yet is left alone.
  job->closed = true;
  Select(4);
  mark = Mark();
  f.shift_beats_left_button->click();
  f.beat_tempo_spinbox->setValue(90);
  EXPECT_TRUE(LogSince(mark).filter("Shift").isEmpty());
  EXPECT_TRUE(LogSince(mark).filter("Tempo").isEmpty());
}

TEST_F(MeasurePanel, TheMeasureNumberIsAnOffsetOutsideTheUndoHistory) {
  MainWindow& w = MakeWindow();
  auto job = ShowJob(6);
  const Ui_MainWindow& f = *w.Form();
  Select(16);  // measure index 4
  job->SetHasUnsavedChanges(false, true);
  int mark = Mark();
  f.beat_measure_spinbox->setValue(1);
  EXPECT_EQ(job->measure_display_offset, -4);
  EXPECT_EQ(LogSince(mark), QStringList{"measure_display_offset_=-4"});
  EXPECT_TRUE(job->has_unsaved_changes);
  Select(0);
  EXPECT_EQ(f.beat_measure_spinbox->value(), -3);
  // Typing goes through every value; none is an undo step.
  mark = Mark();
  f.beat_measure_spinbox->setValue(10);
  EXPECT_EQ(job->measure_display_offset, 9);
  Select(4);
  EXPECT_EQ(f.beat_measure_spinbox->value(), 11);
  EXPECT_TRUE(LogSince(mark).filter("Do/Redo").isEmpty());

  // Without a selected beat nothing changes.
  Select(-1);
  f.beat_measure_spinbox->setValue(3);
  EXPECT_EQ(job->measure_display_offset, 9);
}

TEST_F(MeasurePanel, KeyTempoAndTimeSignatureEdits) {
  MainWindow& w = MakeWindow();
  auto job = ShowJob(5);
  const Ui_MainWindow& f = *w.Form();
  Select(8);  // the downbeat of measure index 2, beat index 8
  int mark = Mark();
  f.beat_tempo_spinbox->setValue(90);
  EXPECT_EQ(LogSince(mark), (QStringList{"Tempo changed: value=90", "Do/Redo TEMPO"}));
  EXPECT_EQ(job->beats[8].tempo, 90);
  EXPECT_EQ(job->beats_analyzer.TempoOfBeat(&job->beats[16]), 90);

  mark = Mark();
  f.beat_key_combobox->setCurrentIndex(10);
  EXPECT_EQ(LogSince(mark), (QStringList{"Key signature changed: index=10", "Do/Redo KEY_SIGNATURE"}));
  EXPECT_EQ(job->beats[8].key_signature, -3);

  mark = Mark();
  f.beat_time_top_spinbox->setValue(3);
  EXPECT_EQ(LogSince(mark), (QStringList{"Time signature top changed: value=3 beat=8", "Do/Redo TIME_SIGNATURE_TOP"}));
  EXPECT_EQ(job->beats[8].time_signature_top, 3);

  // The time-signature edit redrew the beats; the selection is still beat 8.
  Select(8);
  mark = Mark();
  f.beat_time_bottom_combobox->setCurrentIndex(3);
  EXPECT_EQ(LogSince(mark),
            (QStringList{"Time signature bottom changed: index=3 value=8 beat=8", "Do/Redo TIME_SIGNATURE_BOTTOM"}));
  EXPECT_EQ(job->beats[8].time_signature_bottom, 8);

  // Each was one step: four undos bring the beats back.
  for (int i = 0; i < 4; ++i) job->actions.Undo();
  EXPECT_EQ(job->beats[8].tempo, Beat::kUnchanged);
  EXPECT_EQ(job->beats[8].key_signature, Beat::kKeyUnchanged);
  EXPECT_EQ(job->beats[8].time_signature_top, Beat::kUnchanged);
  EXPECT_EQ(job->beats[8].time_signature_bottom, Beat::kUnchanged);
}

// Every time signature the panel's arrow keys step to from 4/4, on the first measure or a
// later one, and the measures doubled, in a song whose last measure closes after its end, as
// the beat completion leaves it: each step is an edit of the beats, a new time signature
// leaves the last measure starting within the song, and Ctrl+S saves a project that reopens
// with the same beats.
TEST_F(MeasurePanel, EveryTimeSignatureTheArrowsStepToSavesAndReopens) {
  struct Case {
    const char* name;
    int selected;   // the downbeat's beat index: a downbeat every 4 beats, a beat every 0.5 s
    int top;        // reached one arrow step at a time from 4
    int bottom;     // reached from 4 by the bottom list's Down key when it is 8
    int doublings;  // clicks on the button that doubles the measures from the selected one
  };
  const Case cases[] = {
      {"1/4 on the first measure", 0, 1, 4, 0}, {"2/4 on the first measure", 0, 2, 4, 0},
      {"3/4 on the first measure", 0, 3, 4, 0}, {"4/4 on the first measure", 0, 4, 4, 0},
      {"5/4 on the first measure", 0, 5, 4, 0}, {"6/4 on the first measure", 0, 6, 4, 0},
      {"7/4 on the first measure", 0, 7, 4, 0}, {"2/4 on the second measure", 4, 2, 4, 0},
      {"1/4 on the fourth measure", 12, 1, 4, 0}, {"3/8 on the second measure", 4, 3, 8, 0},
      {"every measure doubled twice", 0, 4, 4, 2}, {"2/4 doubled twice", 0, 2, 4, 2},
  };
  const double song_end = 8.2;  // the closing downbeat at 10 s, 3.6 beats after it
  CloseBoxesAsTheyCome();
  auto run = [&](const Case& c) {
    window_.reset();
    box_texts_.clear();
    MainWindow& w = MakeWindow();
    auto job = ShowJob(5, song_end);
    const QString project = GiveProjectFile(*job);
    ASSERT_NO_FATAL_FAILURE(ShowActive(w));
    const Ui_MainWindow& f = *w.Form();
    Select(c.selected);
    QSpinBox* top = f.beat_time_top_spinbox;
    ASSERT_TRUE(top->isEnabled());
    top->setFocus(Qt::MouseFocusReason);
    for (int value = 4; value != c.top; value += c.top < 4 ? -1 : 1) {
      QTest::keyClick(top, c.top < 4 ? Qt::Key_Down : Qt::Key_Up);
    }
    if (c.bottom == 8) QTest::keyClick(f.beat_time_bottom_combobox, Qt::Key_Down);
    QApplication::processEvents();
    const BeatsAnalyzer& measures = job->beats_analyzer;
    ASSERT_EQ(measures.TimeSignatureOfBeat(&job->beats[c.selected]), std::make_pair(c.top, c.bottom));
    EXPECT_LT(measures.measures_.back().front()->time, song_end);
    const size_t undoubled = measures.measures_.size();
    for (int i = 0; i < c.doublings; ++i) {
      Select(c.selected);
      QTest::mouseClick(f.beat_double_button, Qt::LeftButton);
    }
    EXPECT_EQ(measures.measures_.size(), undoubled << c.doublings);

    const auto reopened = SaveAndReopen(*job, project);
    ASSERT_NE(reopened, nullptr);
    reopened->beats_analyzer.UpdateMeasures();
    EXPECT_EQ(reopened->beats_analyzer.measure_time_signatures_, measures.measure_time_signatures_);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(c);
  }
}

// A measure edit whose beats a project file could not store is refused before it is made,
// with a word in the status bar: 30/4 measures of 15 s whose last runs 14.9 s past the
// song's end, doubled once and then again, would lie ever closer together with the closing
// downbeat as far past the end. The song, its undo history and its save stay as they were.
TEST_F(MeasurePanel, AnEditAProjectFileCouldNotStoreIsRefusedWithAWord) {
  MainWindow& w = MakeWindow();
  CloseBoxesAsTheyCome();
  auto job = ShowJob(8, 15.1);
  const QString project = GiveProjectFile(*job);
  ASSERT_NO_FATAL_FAILURE(ShowActive(w));
  const Ui_MainWindow& f = *w.Form();
  Select(0);
  f.beat_time_top_spinbox->setValue(30);
  ASSERT_EQ(Measures(*job), 2);
  Select(0);
  QTest::mouseClick(f.beat_double_button, Qt::LeftButton);
  ASSERT_EQ(Measures(*job), 4);
  const std::string refused = manager_->language_strings_.PVXD_BEAT_EDIT_REFUSED;
  EXPECT_NE(w.statusBar()->currentMessage().toStdString(), refused);

  const std::vector<Beat> before = job->beats;
  const int mark = Mark();
  Select(0);
  QTest::mouseClick(f.beat_double_button, Qt::LeftButton);
  EXPECT_EQ(Measures(*job), 4);
  EXPECT_EQ(job->beats.size(), before.size());
  EXPECT_EQ(LogSince(mark).filter("Do/Redo"), QStringList{});
  EXPECT_TRUE(LogSince(mark).contains("Beat edit refused: a project file could not store the beats"));
  EXPECT_EQ(w.statusBar()->currentMessage().toStdString(), refused);

  EXPECT_NE(SaveAndReopen(*job, project), nullptr);
  // One undo takes back the first doubling, not a refused one.
  Type(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Measures(*job), 2);
}

// A top past 64 would leave measures longer than a project file stores: the box offers tops
// up to 30, and a 65 given to it all the same is refused with the word that says so. The
// song, its undo history and the box's top stay as they were.
TEST_F(MeasurePanel, AMeasureLongerThanAFileStoresIsRefusedWithItsWord) {
  MainWindow& w = MakeWindow();
  auto job = ShowJob(5);
  ASSERT_NO_FATAL_FAILURE(ShowActive(w));
  const Ui_MainWindow& f = *w.Form();
  const std::vector<Beat> before = job->beats;
  Select(0);
  QSpinBox* top = f.beat_time_top_spinbox;
  ASSERT_TRUE(top->isEnabled());
  top->setMaximum(65);
  const int mark = Mark();
  top->setValue(65);
  EXPECT_EQ(w.statusBar()->currentMessage().toStdString(),
            manager_->language_strings_.GUI_MEASURE_TOO_LONG_REFUSED);
  EXPECT_TRUE(LogSince(mark).contains("Beat edit refused: a project file could not store the beats"))
      << LogSince(mark).join(" | ").toStdString();
  EXPECT_EQ(LogSince(mark).filter("Do/Redo"), QStringList{});
  EXPECT_TRUE(SameBeats(job->beats, before));
  EXPECT_EQ(top->value(), 4);
}

// The word the window gives for beats a project file could not store says what is wrong with
// them: a measure of more than 64 beats, beats that do not count up from 1 in each measure
// (whatever the length of their measures), or else the beats' reach past the song.
TEST(BeatEditRefusalWord, SaysWhatIsWrongWithTheBeats) {
  partivox_strings::Strings strings;
  strings.PVXD_BEAT_EDIT_REFUSED = "too far";
  strings.GUI_MEASURE_TOO_LONG_REFUSED = "too long";
  strings.GUI_BEATS_UNCOUNTED_REFUSED = "uncounted";
  const auto beats = [](const std::vector<int>& numbers) {
    std::vector<Beat> list;
    for (int number : numbers) list.emplace_back(number, 0.5 * list.size());
    return list;
  };
  std::vector<int> long_measure;
  for (int number = 1; number <= 65; ++number) long_measure.push_back(number);
  long_measure.push_back(1);
  std::vector<int> long_and_skipping = long_measure;
  long_and_skipping[10] = 12;
  const struct {
    const char* name;
    std::vector<int> numbers;
    const char* word;
  } cases[] = {
      {"counted", {1, 2, 3, 4, 1, 2, 3, 1}, "too far"},
      {"a measure of 65 beats", long_measure, "too long"},
      {"a number skipped", {1, 2, 4, 1}, "uncounted"},
      {"a number repeated", {1, 2, 2, 3, 1}, "uncounted"},
      {"opening past a downbeat", {2, 3, 4, 1, 2, 3, 4, 1}, "uncounted"},
      {"closing past a downbeat", {1, 2, 3, 4, 1, 2}, "uncounted"},
      {"a measure of 65 beats with a number skipped", long_and_skipping, "uncounted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BeatEditRefusal(beats(c.numbers), strings), c.word);
  }
}

// A tempo typed into its box is one undo step, made when the typing ends with Return (also
// the shortcut for tapping a downbeat); the window's undo and redo keys reach the document
// while the box has the focus.
TEST_F(MeasurePanel, ATypedTempoIsOneStepAndUndoKeysWorkInTheBox) {
  MainWindow& w = MakeWindow();
  auto job = ShowJob(5);
  w.show();
  QApplication::setActiveWindow(&w);
  const Ui_MainWindow& f = *w.Form();
  Select(8);
  QSpinBox* tempo = f.beat_tempo_spinbox;
  tempo->setFocus();
  const int mark = Mark();
  tempo->selectAll();
  QTest::keyClicks(tempo, "96");  // the measure plays at 120
  EXPECT_EQ(job->beats[8].tempo, Beat::kUnchanged);  // still typing
  QTest::keyClick(tempo, Qt::Key_Return);
  EXPECT_EQ(LogSince(mark).filter("Do/Redo"), QStringList{"Do/Redo TEMPO"});
  EXPECT_EQ(job->beats[8].tempo, 96);

  // Return handed the focus to the plots; back in the box, its undo keys are the window's.
  tempo->setFocus(Qt::MouseFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), tempo);
  QTest::keyClick(tempo, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(job->beats[8].tempo, Beat::kUnchanged);
  QTest::keyClick(tempo, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(job->beats[8].tempo, 96);

  // The arrows step at once, one undo step each.
  const int arrows = Mark();
  QTest::keyClick(tempo, Qt::Key_Up);
  EXPECT_EQ(job->beats[8].tempo, 97);
  EXPECT_EQ(LogSince(arrows).filter("Do/Redo"), QStringList{"Do/Redo TEMPO"});
}

// A number still being typed in a panel box when the musician saves or closes is the number
// the song keeps: Ctrl+S writes it and the close asks about it, as the box shows it.
TEST_F(MeasurePanel, ANumberStillBeingTypedIsSavedAndAskedAbout) {
  MainWindow& w = MakeWindow();
  CloseBoxesAsTheyCome();
  auto job = ShowJob(5, 8.2);
  const QString project = GiveProjectFile(*job);
  ASSERT_NO_FATAL_FAILURE(ShowActive(w));
  const Ui_MainWindow& f = *w.Form();

  Select(0);
  QSpinBox* top = f.beat_time_top_spinbox;
  top->setFocus(Qt::MouseFocusReason);
  top->selectAll();
  QTest::keyClicks(top, "2");
  ASSERT_EQ(QApplication::focusWidget(), top);
  const auto reopened = SaveAndReopen(*job, project);
  EXPECT_EQ(job->beats_analyzer.TimeSignatureOfBeat(&job->beats[0]), std::make_pair(2, 4));
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->beats[2].number, 1);  // a downbeat every second beat

  Select(4);
  QSpinBox* tempo = f.beat_tempo_spinbox;
  tempo->setFocus(Qt::MouseFocusReason);
  tempo->selectAll();
  QTest::keyClicks(tempo, "96");
  ASSERT_EQ(QApplication::focusWidget(), tempo);
  box_texts_.clear();
  w.close();
  EXPECT_EQ(job->beats[4].tempo, 96);
  const std::string asked = manager_->language_strings_.SAVE_UNSAVED_CHANGES;
  EXPECT_EQ(box_texts_, QStringList{QString::fromStdString(asked)});
}
