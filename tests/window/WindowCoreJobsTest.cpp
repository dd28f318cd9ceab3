// The window following jobs: a started job becomes current with its row and title, progress
// reaches the status bar and the row, the end of a job removes its row and decides whether
// editing is on, rows cancel themselves safely, and closing with jobs queued ends cleanly.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <thread>

#include "WindowFixture.h"
#include "common/TimeScale.h"
#include "model/job/FileQueueItem.h"
#include "model/job/TranscriptionJob.h"
#include "window/forms/MainForm.h"

namespace {

// A pipeline that starts each job and then runs until the job is cancelled.
void RunUntilCancelled(JobProcessor& processor, std::shared_ptr<TranscriptionJob> job) {
  processor.StartJob(job);
  while (!job->cancelled) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace

class WindowJobs : public WindowFixture {
 protected:
  std::shared_ptr<TranscriptionJob> Job(const QString& name) {
    auto job = manager_->CreateJob();
    job->input_filename = root_.filePath("in/" + name);
    return job;
  }
  // Lets the processing thread's reports reach the window.
  void WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 500 * testtime::Factor() && !done(); ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

TEST_F(WindowJobs, TheLogAndTheReadoutSayWhatHappenedToAJob) {
  MainWindow& w = MakeWindow();
  // A file name that looks like a placeholder stays as it is, and so do the fields after it.
  auto job = Job("take %1 of %2.wav");
  emit manager_->StartedJob(job);
  const QStringList run = LogTexts().filter("Run job: ");
  ASSERT_EQ(run.size(), 1);
  EXPECT_TRUE(run[0].startsWith("Run job: input_filename=" + root_.filePath("in/take %1 of %2.wav") +
                                ", find_notes=1, start_time=0, stop_time=0, freq_resolution=4, time_step=10, "
                                "thread_count="))
      << run[0].toStdString();
  // A channel chosen while the file is open is logged; the list emptied by Close file is not.
  job->finished = true;
  emit manager_->FinishedJob(job);
  w.Form()->channel_combobox->addItem("Left");
  // The cursor readout goes with the file.
  w.DisplayCoords(668.8, 1.476, 55, false, false);
  ASSERT_FALSE(w.Form()->frequency_label->text().isEmpty());
  ASSERT_TRUE(w.CloseFile());
  for (QLabel* readout : {w.Form()->time_label, w.Form()->frequency_label, w.Form()->note_name_label})
    EXPECT_TRUE(readout->text().isEmpty()) << readout->objectName().toStdString() << ": " << readout->text().toStdString();
  const QStringList channels = LogTexts().filter("Select channel");
  EXPECT_EQ(channels, QStringList{"Select channel: idx=0"});
}

// The decoding thread fits the job's range to the audio while the window takes in the start:
// the window's line names the range as it was asked for and reads nothing being rewritten.
TEST_F(WindowJobs, TheRunJobLineNamesTheRangeAsAsked) {
  manager_->SetPipelineForTesting([](JobProcessor& processor, std::shared_ptr<TranscriptionJob> job) {
    job->start_time = 1.5;  // as the decoding fits them to a 12-second song
    job->stop_time = 12.0;
    RunUntilCancelled(processor, job);
  });
  MainWindow& w = MakeWindow();
  auto job = Job("song.wav");
  job->whole_song = false;
  job->start_time = 1.5;
  job->stop_time = 900.0;
  manager_->AddJob(job);
  WaitFor([&]() { return w.current_job_ == job; });
  ASSERT_EQ(w.current_job_, job);
  const QStringList run = LogTexts().filter("Run job: ");
  ASSERT_EQ(run.size(), 1);
  EXPECT_TRUE(run[0].contains(", start_time=1.5, stop_time=900, ")) << run[0].toStdString();
  job->Cancel(job);
}

TEST_F(WindowJobs, AStartedJobGetsItsRowAndTheTitleFollowsItsUnsavedFlag) {
  MainWindow& w = MakeWindow();
  auto job = Job("Prelude, in C.mp3");
  emit manager_->StartedJob(job);
  ASSERT_NE(job->queue_item, nullptr);
  EXPECT_TRUE(w.queue_items_.count(job->queue_item));
  EXPECT_FALSE(w.Form()->file_queue_scroll_area->isHidden());
  EXPECT_EQ(job->queue_item->findChild<QProgressBar*>()->value(), 0);
  EXPECT_EQ(w.windowTitle(), "Prelude, in C.mp3");
  const QStringList run = LogTexts().filter("Run job: ");
  ASSERT_EQ(run.size(), 1);
  EXPECT_TRUE(run[0].startsWith("Run job: input_filename=" + root_.filePath("in/Prelude_ in C.mp3") +
                                ", find_notes=1, start_time=0, stop_time=0, freq_resolution=4, time_step=10"));

  job->SetHasUnsavedChanges(true, false);
  EXPECT_EQ(w.windowTitle(), "Prelude, in C.mp3*");
  job->SetHasUnsavedChanges(true, false);
  EXPECT_EQ(w.windowTitle(), "Prelude, in C.mp3*");
  job->SetHasUnsavedChanges(false, true);
  EXPECT_EQ(w.windowTitle(), "Prelude, in C.mp3");
  // A project path names the job from then on; other outputs never do.
  job->output_paths[TranscriptionJob::kSlotMusicXml] = root_.filePath("out/score.xml");
  job->output_paths[TranscriptionJob::kSlotProject] = root_.filePath("out/prelude.pvxd");
  job->SetHasUnsavedChanges(true, false);
  EXPECT_EQ(w.windowTitle(), "prelude.pvxd*");
}

TEST_F(WindowJobs, ProgressReachesTheStatusBarAndTheRowOfTheCurrentJobOnly) {
  MainWindow& w = MakeWindow();
  w.SetLanguage("English");
  auto job = Job("song.wav");
  emit manager_->StartedJob(job);
  QProgressBar* bar = job->queue_item->findChild<QProgressBar*>();
  struct Case {
    int task, finished, count;
    double fraction;
    QString status;
    int row;
  };
  const Case cases[] = {
      {JobTasks::FINDING_NOTES, 5, 8, 0.5, "Finding notes 63% (5 / 8)", 50},
      {JobTasks::RHYTHM, 1, 8, 1.0, "Finding beats 13% (1 / 8)", 99},
      {JobTasks::RHYTHM, 1, 200, 0.25, "Finding beats 1% (1 / 200)", 25},
      {JobTasks::RHYTHM, 1, 201, 0.004, "Finding beats 0% (1 / 201)", 0},
      {JobTasks::LOADING_AUDIO, 0, 7, 0.006, "Loading audio 0% (0 / 7)", 1},
      {JobTasks::LOADING_AUDIO, 11, 10, 0.01, "Loading audio 110% (11 / 10)", 1},
      {7, 0, 0, 0.995, "Combined channels", 99},
      {JobTasks::LOADING_AUDIO, 0, -3, 0.5, "Loading audio", 50},
      // Saving carries no fraction: the row keeps what it showed.
      {JobTasks::SAVING_FILE, 0, 0, -1.0, "Saving file", 50},
  };
  for (const Case& c : cases) {
    emit manager_->ProgressUpdate(job, static_cast<JobTasks::Tasks>(c.task), c.finished, c.count, c.fraction);
    EXPECT_EQ(w.statusBar()->currentMessage(), c.status);
    EXPECT_EQ(bar->value(), c.row) << c.status.toStdString();
  }
  EXPECT_GT(job->total_memory_mb, 0);
  EXPECT_GT(job->min_available_mb, 0);

  // Late reports: another job's, and the current job's after it was cancelled.
  auto other = Job("other.wav");
  emit manager_->ProgressUpdate(other, JobTasks::RHYTHM, 1, 2, 0.9);
  EXPECT_EQ(w.statusBar()->currentMessage(), "Saving file");
  job->cancelled = true;
  emit manager_->ProgressUpdate(job, JobTasks::RHYTHM, 1, 2, 0.9);
  EXPECT_EQ(bar->value(), 50);
}

TEST_F(WindowJobs, TheEndOfAJobRemovesItsRowAndEnablesEditingOnlyWhenNothingWaits) {
  manager_->SetPipelineForTesting(RunUntilCancelled);
  MainWindow& w = MakeWindow();
  w.SetLanguage("English");
  auto a = Job("a.wav");
  auto b = Job("b.wav");
  manager_->AddJob(a);
  manager_->AddJob(b);
  w.ShowQueueItem(b, true);
  WaitFor([&]() { return w.current_job_ == a; });
  ASSERT_EQ(w.current_job_, a);
  QPointer<FileQueueItem> row_a = a->queue_item;

  // A finishes while B waits: A's row goes, A is closed, editing stays off.
  a->started_ms = 1000;
  a->finished_ms = 1000 + 83456;
  manager_->RemoveJob(a);  // as the manager does before it reports the finish
  emit manager_->FinishedJob(a);
  EXPECT_EQ(w.statusBar()->currentMessage(), "Finished in 83.456 seconds");
  EXPECT_EQ(a->queue_item, nullptr);
  EXPECT_TRUE(row_a);  // deleted later, never inside the report
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(row_a);
  EXPECT_TRUE(a->closed);
  EXPECT_FALSE(w.editing_enabled_);
  EXPECT_FALSE(w.Form()->file_queue_scroll_area->isHidden());

  // Cancelling waiting B with its own cancel button: its row leaves at once, goes later.
  QPointer<FileQueueItem> row_b = b->queue_item;
  row_b->findChild<QToolButton*>()->click();
  EXPECT_TRUE(b->cancelled);
  EXPECT_EQ(b->queue_item, nullptr);
  EXPECT_TRUE(row_b);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(row_b);
  EXPECT_TRUE(w.Form()->file_queue_scroll_area->isHidden());
  EXPECT_EQ(w.current_job_, a);
  EXPECT_TRUE(LogTexts().contains("Cancelled job"));
}

TEST_F(WindowJobs, ALastJobFinishingIsEditedAndTimesPrintInShortForm) {
  MainWindow& w = MakeWindow();
  w.SetLanguage("English");
  for (const auto& [ms, text] : std::vector<std::pair<double, QString>>{
           {12500, "12.5"}, {7000, "7"}, {150000000, "1.5e+05"}}) {
    auto job = Job("song.wav");
    emit manager_->StartedJob(job);
    job->finished_ms = job->started_ms + ms;
    emit manager_->FinishedJob(job);
    EXPECT_EQ(w.statusBar()->currentMessage(), "Finished in " + text + " seconds");
    EXPECT_TRUE(w.editing_enabled_);
    EXPECT_EQ(w.current_job_, job);
    EXPECT_TRUE(w.Form()->file_queue_scroll_area->isHidden());
  }
  // A finish without a current job only logs.
  w.CloseFile();
  w.statusBar()->showMessage("kept");
  emit manager_->FinishedJob(nullptr);
  EXPECT_EQ(w.statusBar()->currentMessage(), "kept");
}

TEST_F(WindowJobs, TheUnsavedChangesQuestion) {
  int save_dialogs = 0;
  bool save_succeeds = false;
  MainWindow& w = MakeWindow();
  // The dialog stands in for a save that either happens or is cancelled.
  w.file_dialogs_.run_save_as = [&](std::shared_ptr<TranscriptionJob> job, bool, bool) {
    ++save_dialogs;
    if (save_succeeds) job->SetHasUnsavedChanges(false, true);
    return false;
  };
  auto job = Job("song.wav");
  emit manager_->StartedJob(job);
  emit manager_->FinishedJob(job);
  ASSERT_TRUE(w.editing_enabled_);

  job->SetHasUnsavedChanges(true, false);
  AnswerNextBox(QMessageBox::Cancel);
  EXPECT_FALSE(w.CloseFile());
  EXPECT_EQ(w.current_job_, job);
  EXPECT_TRUE(job->has_unsaved_changes);
  EXPECT_EQ(w.windowTitle(), "song.wav*");

  // Yes, then the save is cancelled: the file stays open with its edits.
  AnswerNextBox(QMessageBox::Yes);
  EXPECT_FALSE(w.CloseFile());
  EXPECT_EQ(save_dialogs, 1);
  EXPECT_EQ(w.current_job_, job);
  EXPECT_TRUE(job->has_unsaved_changes);

  save_succeeds = true;
  AnswerNextBox(QMessageBox::Yes);
  EXPECT_TRUE(w.CloseFile());
  EXPECT_EQ(save_dialogs, 2);
  EXPECT_EQ(w.current_job_, nullptr);
  EXPECT_EQ(w.windowTitle(), "Partivox");

  // No: the edits are dropped and the file closes.
  auto second = Job("second.wav");
  emit manager_->StartedJob(second);
  emit manager_->FinishedJob(second);
  second->SetHasUnsavedChanges(true, false);
  AnswerNextBox(QMessageBox::No);
  EXPECT_TRUE(w.CloseFile());
  EXPECT_FALSE(second->has_unsaved_changes);
  EXPECT_EQ(save_dialogs, 2);
}

TEST_F(WindowJobs, ClosingWithOneJobRunningAndOneWaitingEndsCleanly) {
  manager_->SetPipelineForTesting(RunUntilCancelled);
  MainWindow& w = MakeWindow();
  auto a = Job("a.wav");
  auto b = Job("b.wav");
  manager_->AddJob(a);
  manager_->AddJob(b);
  w.ShowQueueItem(b, true);
  WaitFor([&]() { return w.current_job_ == a; });
  ASSERT_EQ(w.current_job_, a);
  window_.reset();
  EXPECT_TRUE(a->cancelled);
  EXPECT_TRUE(b->cancelled);
  EXPECT_FALSE(manager_->HasQueuedJobs());
  const QStringList log = LogTexts();
  const int exiting = log.lastIndexOf("Exiting");
  ASSERT_GE(exiting, 0);
  EXPECT_EQ(log.mid(exiting).filter("Cancelled job").size(), 2);
  EXPECT_EQ(log.mid(exiting).filter("Closing the current file").size(), 1);
}
