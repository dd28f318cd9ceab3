// A job through the main window: a start resets the panels and hands the job over, the save
// question cancelled at a start keeps the edited file, a project's stored view comes back,
// the editing switch leaves undo to the undo queue, and the grid box follows the job.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTimer>

#include "WindowFixture.h"
#include "editor/display/DisplayManager.h"
#include "model/job/TranscriptionJob.h"
#include "window/forms/MainForm.h"

namespace {

class WindowLifecycle : public WindowFixture {
 protected:
  std::shared_ptr<TranscriptionJob> Job(const QString& name) {
    auto job = manager_->CreateJob();
    job->input_filename = root_.filePath("in/" + name);
    // As a queued job's is: its cancellation is announced through the manager.
    QObject::connect(job.get(), &TranscriptionJob::Cancelled, manager_.get(), &JobManager::CancelledJob);
    return job;
  }

  // The manager's announcements of a job that started and then finished.
  void StartAndFinish(const std::shared_ptr<TranscriptionJob>& job) {
    emit manager_->StartedJob(job);
    emit manager_->FinishedJob(job);
  }
};

}  // namespace

TEST_F(WindowLifecycle, TheFirstStartResetsThePanelsAndHandsTheJobOverInOrder) {
  MainWindow& w = MakeWindow();
  const Ui_MainWindow& f = *w.Form();
  f.channel_combobox->addItem("left over");
  f.note_count_label->setText("x12");
  w.ShowStatusMessage("old");
  QStringList signals_seen;
  QObject listening;  // goes before the list does
  QObject::connect(&w, &MainWindow::ClosePlayback, &listening, [&]() { signals_seen << "ClosePlayback"; });
  QObject::connect(&w, &MainWindow::SetPlaybackJob, &listening, [&](auto) { signals_seen << "SetPlaybackJob"; });
  f.action_use_dynamic_note_threshold->setChecked(true);
  auto job = Job("song.wav");
  emit manager_->StartedJob(job);
  EXPECT_EQ(f.channel_combobox->count(), 0);
  EXPECT_TRUE(f.note_count_label->text().isEmpty());
  EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());
  EXPECT_EQ(signals_seen, (QStringList{"ClosePlayback", "SetPlaybackJob"}));
  EXPECT_EQ(w.Display()->Job(), job);
  EXPECT_TRUE(job->dynamic_note_threshold);
  EXPECT_FALSE(w.editing_enabled_);
  EXPECT_FALSE(f.action_close_file->isVisible());
}

TEST_F(WindowLifecycle, CancellingTheSaveQuestionAtTheNextStartKeepsTheEditedFile) {
  MainWindow& w = MakeWindow();
  auto edited = Job("edited.wav");
  StartAndFinish(edited);
  edited->SetHasUnsavedChanges(true, false);

  auto incoming = Job("incoming.wav");
  AnswerNextBox(QMessageBox::Cancel);
  emit manager_->StartedJob(incoming);
  EXPECT_EQ(w.current_job_, edited);
  EXPECT_EQ(w.Display()->Job(), edited);
  EXPECT_TRUE(edited->has_unsaved_changes);
  EXPECT_TRUE(w.editing_enabled_);
  EXPECT_EQ(w.windowTitle(), "edited.wav*");
  EXPECT_TRUE(incoming->cancelled);
  EXPECT_EQ(incoming->queue_item, nullptr);
  EXPECT_TRUE(LogTexts().contains("Kept the edited file: cancelling the new job"));

  // Answered No, the edits go and the next job is shown.
  auto next = Job("next.wav");
  AnswerNextBox(QMessageBox::No);
  emit manager_->StartedJob(next);
  EXPECT_EQ(w.current_job_, next);
  EXPECT_EQ(w.Display()->Job(), next);
  EXPECT_FALSE(next->cancelled);
  EXPECT_EQ(w.windowTitle(), "next.wav");
}

TEST_F(WindowLifecycle, AProjectComesBackWithItsStoredZoom) {
  struct Case {
    bool time_vertical;
    double time_fraction, key_fraction;
    int horizontal, vertical;  // from 7 and 9
  };
  const Case cases[] = {
      {false, 0.3, 0.0, 60, 9},      // 60.5 truncated; a 0 is not restored
      {false, 0.3026, 1.0, 61, 200},
      {true, 0.3, 0.5, 100, 60},     // time runs vertically: the fractions change sliders
  };
  MainWindow& w = MakeWindow();
  const Ui_MainWindow& f = *w.Form();
  for (const Case& c : cases) {
    w.CloseFile();
    f.action_time_vertical_checkbox->setChecked(c.time_vertical);
    f.horizontal_zoom_slider->setValue(7);
    f.vertical_zoom_slider->setValue(9);
    auto job = Job("piece.PVXD");
    job->time_zoom_fraction = c.time_fraction;
    job->key_zoom_fraction = c.key_fraction;
    StartAndFinish(job);
    EXPECT_EQ(f.horizontal_zoom_slider->value(), c.horizontal) << c.time_fraction;
    EXPECT_EQ(f.vertical_zoom_slider->value(), c.vertical) << c.time_fraction;
  }
  // Audio jobs keep the sliders as they are.
  w.CloseFile();
  f.horizontal_zoom_slider->setValue(7);
  auto audio = Job("song.wav");
  audio->time_zoom_fraction = 0.5;
  StartAndFinish(audio);
  EXPECT_EQ(f.horizontal_zoom_slider->value(), 7);
}

TEST_F(WindowLifecycle, EveryStoredZoomComesBackUnchanged) {
  MainWindow& w = MakeWindow();
  const Ui_MainWindow& f = *w.Form();
  auto job = Job("piece.pvxd");
  StartAndFinish(job);
  // Both ends, the smallest steps and values whose fraction is not exact in binary.
  for (int value : {1, 2, 3, 7, 10, 29, 33, 57, 99, 100, 101, 133, 167, 198, 199, 200}) {
    f.horizontal_zoom_slider->setValue(value);
    f.vertical_zoom_slider->setValue(201 - value);
    w.StoreViewState();
    f.horizontal_zoom_slider->setValue(0);
    f.vertical_zoom_slider->setValue(0);
    w.FinishedJob();
    ASSERT_EQ(f.horizontal_zoom_slider->value(), value);
    ASSERT_EQ(f.vertical_zoom_slider->value(), 201 - value);
  }
  // A slider saved at 0 stores 0, which leaves the slider where it is.
  f.horizontal_zoom_slider->setValue(0);
  w.StoreViewState();
  EXPECT_EQ(job->time_zoom_fraction, 0.0);
  f.horizontal_zoom_slider->setValue(33);
  w.FinishedJob();
  EXPECT_EQ(f.horizontal_zoom_slider->value(), 33);
}

TEST_F(WindowLifecycle, UndoAndRedoFollowTheUndoQueueNotTheEditingSwitch) {
  MainWindow& w = MakeWindow();
  const Ui_MainWindow& f = *w.Form();
  auto job = Job("song.wav");
  StartAndFinish(job);
  EXPECT_TRUE(w.editing_enabled_);
  EXPECT_TRUE(f.action_save_as->isEnabled());
  EXPECT_TRUE(f.action_close_file->isVisible());
  EXPECT_FALSE(f.action_undo->isEnabled());
  EXPECT_FALSE(f.action_redo->isEnabled());
  emit job->actions.EnabledActionsChanged(true, false);
  EXPECT_TRUE(f.action_undo->isEnabled());
  EXPECT_FALSE(f.action_redo->isEnabled());
  emit job->actions.EnabledActionsChanged(false, true);
  EXPECT_FALSE(f.action_undo->isEnabled());
  EXPECT_TRUE(f.action_redo->isEnabled());
  w.SetEditingEnabled(true);
  EXPECT_FALSE(f.action_redo->isEnabled());
}

TEST_F(WindowLifecycle, TheGridBoxShowsTheJobsStepAndAllowsOnlyWhatItsTimeSignaturesPermit) {
  MainWindow& w = MakeWindow();
  QComboBox* box = w.Form()->smallest_note_combobox;
  auto* model = qobject_cast<QStandardItemModel*>(box->model());
  ASSERT_NE(model, nullptr);
  auto enabled = [&]() {
    QString flags;
    for (int i = 0; i < box->count(); ++i) flags += model->item(i)->isEnabled() ? '1' : '0';
    return flags;
  };
  auto job = Job("song.wav");
  // Two measures of 6/8 and the closing downbeat: the quarter-note grid is too coarse.
  std::vector<Beat> beats;
  beats.emplace_back(1, 0.0, 6, 8, 120, 0);
  for (int i = 1; i <= 12; ++i) beats.emplace_back(i % 6 + 1, i * 0.25);
  job->beats = beats;
  job->beats_analyzer.UpdateMeasures();
  job->note_data.SetSmallestNotesPerQuarter(8);
  emit manager_->StartedJob(job);
  EXPECT_EQ(box->currentIndex(), 3);
  EXPECT_EQ(enabled(), "011111");
  EXPECT_TRUE(LogTexts().filter("Smallest notes per quarter changed").isEmpty());

  // The job's own change reaches the box through its signal.
  job->note_data.SetSmallestNotesPerQuarter(16);
  EXPECT_EQ(box->currentIndex(), 4);

  // A language switch fills the box again and keeps the grid sizes the job rules out greyed.
  w.SetLanguage("Testish");
  EXPECT_EQ(box->currentIndex(), 4);
  EXPECT_EQ(enabled(), "011111");
}
