// A project file edited into what no save writes, opened in the window through the real
// pipeline: the measure numbers drawn stay whole numbers of the measure box's range, with no
// overflow on the way (which the sanitizer build of this test would abort on).
#include <QSpinBox>
#include <chrono>
#include <climits>
#include <cmath>
#include <thread>

#include "WindowFixture.h"
#include "common/TimeScale.h"
#include "editor/ShownJob.h"
#include "editor/display/DisplayManager.h"
#include "editor/items/BeatGraphicsItem.h"
#include "formats/project/Pvxd.h"
#include "model/job/TranscriptionJob.h"
#include "window/forms/MainForm.h"

namespace {

class WindowHostileProject : public WindowFixture {
 protected:
  std::shared_ptr<TranscriptionJob> Process(const QString& path) {
    bool finished = false;
    QObject listening;
    QObject::connect(manager_.get(), &JobManager::FinishedJob, &listening,
                     [&](auto) { finished = true; });
    auto job = manager_->CreateJob();
    job->input_filename = path;
    manager_->AddJob(job);
    for (int i = 0; i < 6000 * testtime::Factor() && !finished; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(finished) << path.toStdString();
    return job;
  }

  // A four-second project of a steady tone, saved with the given measure display offset.
  QString SavedProject(int32_t measure_display_offset) {
    auto job = manager_->CreateJob();
    const double seconds = 4.0;
    editor_test::FillShownJob(*job, seconds);
    job->sample_rate = 44100;
    job->channel_count = 1;
    job->frame_count = int32_t(seconds * 44100);
    for (int32_t i = 0; i < job->frame_count; ++i)
      job->samples.push_back(int16_t(8000 * std::sin(2 * M_PI * 440.0 * i / 44100.0)));
    job->start_time = 0.0;
    job->stop_time = seconds;
    job->duration = seconds;
    job->whole_song = true;
    job->notes_ready = true;
    job->measure_display_offset = measure_display_offset;
    const QString path = root_.filePath("offset.pvxd");
    job->output_paths[TranscriptionJob::kSlotProject] = path;
    EXPECT_TRUE(Pvxd().Save(job));
    return path;
  }
};

}  // namespace

TEST_F(WindowHostileProject, AnExtremeMeasureDisplayOffsetIsClampedBeforeItIsDrawn) {
  manager_->preferences_.open_sheet_music_after_processing = false;
  MainWindow& w = MakeWindow();
  w.resize(1280, 800);
  w.show();
  auto job = Process(SavedProject(INT_MAX));
  ASSERT_TRUE(job);
  EXPECT_FALSE(job->cancelled);
  EXPECT_EQ(job->measure_display_offset, 9999);
  w.Display()->SetLayerVisible(PlotLayer::Beats, true);
  QCoreApplication::processEvents();
  const auto& items = w.Display()->plots_manager_.beat_items_;
  ASSERT_FALSE(items.empty());
  int previous = 0;
  for (const auto* item : items) {
    const int number = item->style_.measure_number;
    if (number == 0) continue;  // the marker that closes the list
    EXPECT_GE(number, 10000) << "measure numbers never wrap";
    EXPECT_GE(number, previous);
    previous = number;
  }
  EXPECT_GT(previous, 10000);
}
