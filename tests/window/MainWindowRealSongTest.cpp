// A real recording through the real pipeline in the window: spectrogram, beats and notes
// arrive and are shown, editing and undo come on at the end, and the project saved from it
// reopens showing the view it was saved with.
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <chrono>
#include <thread>

#include "WindowFixture.h"
#include "common/TimeScale.h"
#include "editor/display/DisplayManager.h"
#include "formats/project/Pvxd.h"
#include "model/job/TranscriptionJob.h"
#include "params/NoteNetWeights.h"
#include "window/forms/MainForm.h"

namespace {

class WindowRealSong : public WindowFixture {
 protected:
  void WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 6000 * testtime::Factor() && !done(); ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::shared_ptr<TranscriptionJob> Process(MainWindow& w, const QString& path) {
    bool finished = false;
    QObject listening;
    QObject::connect(manager_.get(), &JobManager::FinishedJob, &listening, [&](auto) { finished = true; });
    auto job = manager_->CreateJob();
    job->input_filename = path;
    manager_->AddJob(job);
    WaitFor([&]() { return finished; });
    EXPECT_TRUE(finished) << path.toStdString();
    EXPECT_EQ(w.current_job_, job);
    return job;
  }
};

QPointF Centre(const VisibleBounds& b) { return {(b.left + b.right) / 2.0, (b.low + b.high) / 2.0}; }

}  // namespace

TEST_F(WindowRealSong, ARecordingIsShownAndEditableAndItsProjectReopensWithTheSameView) {
  InitNoteNetWeights();
  manager_->preferences_.open_sheet_music_after_processing = false;
  MainWindow& w = MakeWindow();
  w.SetLanguage("English");
  w.resize(1280, 800);
  w.show();
  const Ui_MainWindow& f = *w.Form();
  const QString song = testpaths::SharedDir() + "/fixtures/beats/beat_clip_72.flac";
  ASSERT_TRUE(QFile::exists(song)) << song.toStdString();

  auto job = Process(w, song);
  ASSERT_TRUE(job);
  const size_t note_count = job->note_data.Notes().size();
  EXPECT_EQ(w.Display()->shown_spectrogram_, &job->spectrogram);
  EXPECT_GE(f.channel_combobox->count(), 1);
  EXPECT_GT(job->beats.size(), 10u);
  ASSERT_GT(job->note_data.Notes().size(), 10u);
  EXPECT_TRUE(job->notes_drawn);
  EXPECT_TRUE(job->IsEditable());
  EXPECT_TRUE(w.editing_enabled_);
  EXPECT_EQ(f.note_count_label->text(), QStringLiteral("x%1").arg(job->note_data.Notes().size()));
  EXPECT_FALSE(f.action_undo->isEnabled());

  // An edit: undo comes on.
  auto lock = job->MakeAction(ActionType::NOTE_SET_LOCK);
  lock->locks.push_back({true, {0}});
  job->actions.DoAction(lock);
  EXPECT_TRUE(f.action_undo->isEnabled());
  EXPECT_TRUE(job->has_unsaved_changes);

  // A view of its own, saved with the project.
  f.horizontal_zoom_slider->setValue(120);
  f.vertical_zoom_slider->setValue(70);
  w.Display()->CenterOn(40.0, 900.0);
  QCoreApplication::processEvents();
  VisibleBounds saved_view;
  w.Display()->VisibleSceneRect(saved_view);
  w.StoreViewState();
  const QString project = root_.filePath("clip.pvxd");
  job->output_paths[TranscriptionJob::kSlotProject] = project;
  ASSERT_TRUE(Pvxd().Save(job));
  job->SetHasUnsavedChanges(false, true);
  ASSERT_TRUE(w.CloseFile());
  f.horizontal_zoom_slider->setValue(10);
  f.vertical_zoom_slider->setValue(10);
  job.reset();

  auto reopened = Process(w, project);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(f.horizontal_zoom_slider->value(), 120);
  EXPECT_EQ(f.vertical_zoom_slider->value(), 70);
  QCoreApplication::processEvents();
  VisibleBounds view;
  w.Display()->VisibleSceneRect(view);
  // Within a hundredth of the view: a few pixels, as the view's scroll steps fall.
  EXPECT_NEAR(Centre(view).x(), Centre(saved_view).x(), 0.01 * (view.right - view.left));
  EXPECT_NEAR(Centre(view).y(), Centre(saved_view).y(), 0.01 * (view.high - view.low));
  EXPECT_NEAR(view.right - view.left, saved_view.right - saved_view.left, 1.0);
  EXPECT_EQ(reopened->note_data.Notes().size(), note_count);
  EXPECT_FALSE(reopened->has_unsaved_changes);
  EXPECT_TRUE(w.editing_enabled_);
  EXPECT_EQ(w.windowTitle(), "clip.pvxd");
}

TEST_F(WindowRealSong, ARecordingOpensAtItsStartWithTheKeysOfItsNotesInView) {
  InitNoteNetWeights();
  manager_->preferences_.open_sheet_music_after_processing = false;
  MainWindow& w = MakeWindow();
  w.SetLanguage("English");
  w.resize(1600, 1000);
  w.show();
  const QString song = testpaths::SharedDir() + "/fixtures/beats/beat_clip_72.flac";
  auto job = Process(w, song);
  ASSERT_TRUE(job);
  ASSERT_GT(job->note_data.Notes().size(), 10u);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

  DisplayManager& display = *w.Display();
  VisibleBounds view;
  display.VisibleSceneRect(view);
  // The start at the left edge (the view begins a measure number's half-width before it).
  const double left_time = display.plots_manager_.XToTime(view.left);
  EXPECT_LE(left_time, job->start_time + 0.01);
  EXPECT_GE(left_time, job->start_time - 0.5);
  // Every key a note uses, lowest and highest, lies within the view.
  int lowest = 87, highest = 0;
  for (const Note& note : job->note_data.Notes()) {
    lowest = std::min(lowest, int(note.key));
    highest = std::max(highest, int(note.key));
  }
  auto position = [&](int key) { return display.key_extent_px_ - display.plots_manager_.KeyToY(key); };
  EXPECT_GE(position(lowest), view.low) << "lowest key " << lowest;
  EXPECT_LE(position(highest), view.high) << "highest key " << highest;
}


// A play sounds at once only through the output kept open for it: a project reopened asks for
// one as the recording processed did, or every play after a stop opens its own, late.
TEST_F(WindowRealSong, AReopenedProjectKeepsAnOutputOpenForThePlaysAsTheRecordingDid) {
  InitNoteNetWeights();
  manager_->preferences_.open_sheet_music_after_processing = false;
  MainWindow& w = MakeWindow();
  w.resize(1280, 800);
  w.show();
  const QString song = testpaths::SharedDir() + "/fixtures/beats/beat_clip_72.flac";
  QSignalSpy prepared(&w, &MainWindow::PreparePlayback);
  auto job = Process(w, song);
  ASSERT_TRUE(job);
  EXPECT_GE(prepared.count(), 1);
  const QString project = root_.filePath("clip.pvxd");
  job->output_paths[TranscriptionJob::kSlotProject] = project;
  ASSERT_TRUE(Pvxd().Save(job));
  job->SetHasUnsavedChanges(false, true);
  ASSERT_TRUE(w.CloseFile());
  job.reset();

  prepared.clear();
  auto reopened = Process(w, project);
  ASSERT_TRUE(reopened);
  ASSERT_TRUE(reopened->audio_ready);
  EXPECT_GE(prepared.count(), 1);
}
