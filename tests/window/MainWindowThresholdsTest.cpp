// The note threshold slider as one undo step per press and release, the candidate threshold
// the slider shows, edit modes and the grid size.
#include <QSlider>
#include <QStandardItemModel>

#include "EditableJobFixture.h"

namespace {

// What a press, drags to the given positions and a release of the handle send.
void DragHandle(QSlider* slider, const std::vector<int>& positions) {
  slider->setSliderDown(true);
  for (int p : positions) slider->setValue(p);
  slider->setSliderDown(false);
}

std::vector<int> Keys(const std::vector<Note>& notes) {
  std::vector<int> keys;
  for (const Note& n : notes) keys.push_back(n.key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace

TEST_F(EditableJobFixture, AThresholdDragIsOneUndoStepAndTheHandleSpringsBack) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowJob(w, {{40, 1.0, 0.9f}, {41, 2.0, 0.6f}},
                     {{50, 1.0, 0.45f}, {51, 2.0, 0.3f}, {52, 3.0, 0.1f}, {53, 4.0, 0.05f}});
  QSlider* slider = w.Form()->note_threshold_slider;

  // There and back before the release: no step, the lists as before.
  DragHandle(slider, {30, 80, 0});
  EXPECT_EQ(Keys(job->note_data.Notes()), (std::vector<int>{40, 41}));
  EXPECT_EQ(LogTexts().filter("Do/Redo").size(), 0);

  // Half way to the right: the two likeliest candidates become notes, live.
  slider->setSliderDown(true);
  slider->setValue(50);
  EXPECT_EQ(Keys(job->note_data.Notes()), (std::vector<int>{40, 41, 50, 51}));
  EXPECT_TRUE(w.NoteThresholdDragging());
  slider->setSliderDown(false);
  EXPECT_EQ(slider->value(), 0);
  EXPECT_FALSE(w.NoteThresholdDragging());
  EXPECT_EQ(Keys(job->note_data.Notes()), (std::vector<int>{40, 41, 50, 51}));
  EXPECT_EQ(LogTexts().filter("Do/Redo CHANGE_NOTES").size(), 1);
  EXPECT_TRUE(LogTexts().contains("Note threshold slider released: value=50"));
  job->actions.Undo();
  EXPECT_EQ(Keys(job->note_data.Notes()), (std::vector<int>{40, 41}));

  // To the left inside a box: only the box's least likely note goes.
  DragBox(w, 1.9, 40.5, 2.2, 41.5);
  DragHandle(slider, {-100});
  EXPECT_EQ(Keys(job->note_data.Notes()), (std::vector<int>{40}));
  EXPECT_EQ(LogTexts().filter("Do/Redo CHANGE_NOTES").size(), 2);

  // Keys or the wheel move the handle without a press: no note changes.
  slider->setValue(100);
  EXPECT_EQ(Keys(job->note_data.Notes()), (std::vector<int>{40}));
}

TEST_F(EditableJobFixture, AThresholdPressWithoutAnEditableJobOnlyLogs) {
  MainWindow& w = MakeTextedWindow();
  QSlider* slider = w.Form()->note_threshold_slider;
  DragHandle(slider, {-37});
  EXPECT_EQ(slider->value(), 0);
  const QStringList log = LogTexts();
  EXPECT_TRUE(log.contains("Note threshold slider pressed"));
  EXPECT_TRUE(log.contains("Note threshold slider released: value=-37"));
}

TEST_F(EditableJobFixture, TheEditorDrawsTheCandidatesTheSliderShowsOnceNotesAreEditable) {
  MainWindow& w = MakeTextedWindow();
  EXPECT_EQ(w.Form()->candidates_slider->value(), 80);
  ShowJob(w, {{40, 1.0, 0.9f}}, {{50, 1.0, 0.45f}});
  EXPECT_FLOAT_EQ(w.Display()->plots_manager_.candidate_threshold_, 0.2f);
  w.Form()->candidates_slider->setValue(-1);
  EXPECT_FLOAT_EQ(w.Display()->plots_manager_.candidate_threshold_, 1.01f);
}

TEST_F(EditableJobFixture, TheGridOffersOnlySizesTheTimeSignaturesAllowAndChangesAreSteps) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowJob(w, {{40, 1.0, 0.9f}});
  QComboBox* combo = w.Form()->smallest_note_combobox;
  auto* model = qobject_cast<QStandardItemModel*>(combo->model());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(combo->currentIndex(), 2);
  for (int i = 0; i < combo->count(); ++i) EXPECT_TRUE(model->item(i)->isEnabled()) << i;

  combo->setCurrentIndex(5);
  EXPECT_EQ(job->note_data.SmallestNotesPerQuarter(), 32);
  EXPECT_TRUE(LogTexts().contains("Smallest notes per quarter changed: value=32"));
  w.Form()->action_undo->trigger();
  EXPECT_EQ(job->note_data.SmallestNotesPerQuarter(), 4);
  EXPECT_EQ(combo->currentIndex(), 2);

  // Eighths in the bottom: the quarter-note grid is too coarse.
  job->beats.front().time_signature_bottom = 16;
  job->beats_analyzer.UpdateMeasures();
  w.UpdateSmallestNoteCombo();
  std::vector<bool> enabled;
  for (int i = 0; i < combo->count(); ++i) enabled.push_back(model->item(i)->isEnabled());
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, true, true, true, true}));
  // A coarser choice is raised to the minimum, and the box shows what is in force.
  combo->setCurrentIndex(3);
  ASSERT_EQ(job->note_data.SmallestNotesPerQuarter(), 8);
  combo->setCurrentIndex(0);
  EXPECT_EQ(job->note_data.SmallestNotesPerQuarter(), 4);
  EXPECT_EQ(combo->currentIndex(), 2);
  EXPECT_EQ(LogTexts().filter("Do/Redo SMALLEST_NOTES_PER_QUARTER").size(), 3);
}

TEST_F(EditableJobFixture, TheModeKeysSwitchTabsAndTheNoteKeySetsTheNotesOpacity) {
  MainWindow& w = MakeTextedWindow();
  ShowJob(w, {{40, 1.0, 0.9f}});
  const Ui_MainWindow& f = *w.Form();
  f.notes_opacity_slider->setValue(40);
  PressShortcut(w, f.action_measure_mode->shortcut());
  EXPECT_EQ(f.editor_tabs->currentIndex(), 1);
  EXPECT_TRUE(LogTexts().contains("Measure Mode"));
  const auto& opacity = w.Display()->plots_manager_.layer_opacity_;
  PressShortcut(w, f.action_note_mode->shortcut());
  EXPECT_EQ(f.editor_tabs->currentIndex(), 0);
  EXPECT_DOUBLE_EQ(opacity.at(PlotLayer::Notes), 0.4);
  // Pressed again in note mode it only sets the opacity.
  const int modes = LogTexts().filter("Note Mode").size();
  PressShortcut(w, f.action_note_mode->shortcut());
  EXPECT_EQ(LogTexts().filter("Note Mode").size(), modes);

  f.action_move_selected_notes->setChecked(true);
  EXPECT_TRUE(w.Display()->move_selected_notes_);
}
