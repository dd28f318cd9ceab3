// What the pipeline reports while a job runs, as the window takes it: spectrograms listed,
// shown and zoomed, finer spectrograms rescaling the zoom, late reports of a job no longer
// shown, notes, the sheet-music report keeping the unsaved flag, the memory check and the
// message slot; and the tiles of a colour map chosen while a spectrogram is shown.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QTimer>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "WindowFixture.h"
#include "common/TimeScale.h"
#include "editor/display/DisplayManager.h"
#include "editor/plots/SpectrogramTiles.h"
#include "model/job/TranscriptionJob.h"
#include "window/forms/MainForm.h"
#include "window/main/AudioMemoryCheck.h"
#include "window/main/ChoiceTiles.h"

namespace {

void Fill(Spectrogram& s, const QString& name, double seconds, double bins_per_key, double step) {
  s.time_step = step;
  s.Init(0.0, seconds, bins_per_key);
  for (auto& row : s.data) {
    for (size_t f = 0; f < row.size(); ++f) row[f] = static_cast<float>(f % 50) / 50.0f;
  }
  s.ComputeLevels();
  s.name = name;
}

class WindowResults : public WindowFixture {
 protected:
  MainWindow& ShownWindow() {
    MainWindow& w = MakeWindow();
    // As the start-up does: the language, whose texts end with the panel layout.
    w.SetLanguage("English");
    w.resize(1280, 800);
    w.show();
    QCoreApplication::processEvents();
    return w;
  }
  std::shared_ptr<TranscriptionJob> StartJob(const QString& name) {
    auto job = manager_->CreateJob();
    job->input_filename = root_.filePath("in/" + name);
    emit manager_->StartedJob(job);
    return job;
  }
  // A job of its own whose combined spectrogram (20 s, three tiles) is listed and shown, as
  // processing leaves it.
  std::shared_ptr<TranscriptionJob> ShowListedSpectrogram(const QString& name) {
    auto job = StartJob(name);
    Fill(job->spectrogram, "Combined channels", 20.0, 4.0, 0.01);
    job->gui_spectrograms.push_back(&job->spectrogram);
    emit manager_->SpectrogramReady(true, true, &job->spectrogram, job);
    return job;
  }
  // The time-axis slider position at which the shown spectrogram gets two pixels a frame.
  int TwoPixelPosition(MainWindow& w, QSlider* slider, bool time_vertical) {
    return static_cast<int>(slider->maximum() * w.Display()->ZoomFractionForPixels(2.0, time_vertical));
  }
};

}  // namespace

TEST_F(WindowResults, PreviewThenCombinedSpectrogramAreShownAndOnlyTheCombinedIsListed) {
  MainWindow& w = ShownWindow();
  const Ui_MainWindow& f = *w.Form();
  auto job = StartJob("song.wav");
  Fill(job->preview_spectrogram, "Preview", 60.0, 1.0, 0.05);
  Fill(job->spectrogram, "Combined channels", 60.0, 4.0, 0.01);
  f.vertical_zoom_slider->setValue(35);

  emit manager_->SpectrogramReady(true, false, &job->preview_spectrogram, job);
  EXPECT_EQ(f.channel_combobox->count(), 0);
  EXPECT_EQ(w.Display()->shown_spectrogram_, &job->preview_spectrogram);
  const int preview_position = TwoPixelPosition(w, f.horizontal_zoom_slider, false);
  EXPECT_EQ(f.horizontal_zoom_slider->value(), preview_position);
  EXPECT_TRUE(LogTexts().contains("Spectrogram ready, name=Preview"));

  emit manager_->SpectrogramReady(true, true, &job->spectrogram, job);
  ASSERT_EQ(f.channel_combobox->count(), 1);
  EXPECT_EQ(f.channel_combobox->itemText(0), "Combined channels");
  EXPECT_EQ(w.Display()->shown_spectrogram_, &job->spectrogram);
  const int combined_position = TwoPixelPosition(w, f.horizontal_zoom_slider, false);
  EXPECT_GT(combined_position, 0);  // sixty seconds at two pixels a frame is wider than the view
  EXPECT_EQ(f.horizontal_zoom_slider->value(), combined_position);
  EXPECT_EQ(f.vertical_zoom_slider->value(), 35);

  // Announced again with the list filled: one more entry, the zoom as the user left it.
  f.horizontal_zoom_slider->setValue(17);
  emit manager_->SpectrogramReady(true, true, &job->spectrogram, job);
  EXPECT_EQ(f.channel_combobox->count(), 2);
  EXPECT_EQ(f.horizontal_zoom_slider->value(), 17);

  // Closing the file empties the list, so the next file's first picture sets the zoom again.
  EXPECT_TRUE(w.CloseFile());
  EXPECT_EQ(f.channel_combobox->count(), 0);
}

// A long song's tiles take a second or more: a spectrogram the pipeline announces comes with
// its tiles made on the processing thread, the very pixels the window would make itself.
TEST_F(WindowResults, AnnouncedSpectrogramsArriveWithTheirTilesMadeOffTheGuiThread) {
  manager_->SetPipelineForTesting([](JobProcessor& processor, std::shared_ptr<TranscriptionJob> job) {
    processor.StartJob(job);
    Fill(job->preview_spectrogram, "Preview", 20.0, 1.0, 0.005);
    emit processor.SpectrogramReady(true, false, &job->preview_spectrogram, job);
    Fill(job->spectrogram, "Combined channels", 20.0, 4.0, 0.01);
    job->gui_spectrograms.push_back(&job->spectrogram);  // as the spectrogram step lists it
    emit processor.SpectrogramReady(true, true, &job->spectrogram, job);
    while (!job->cancelled) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  MainWindow& w = ShownWindow();
  const Ui_MainWindow& f = *w.Form();
  f.color_map_comboBox->setCurrentIndex(2);
  auto job = manager_->CreateJob();
  job->input_filename = root_.filePath("in/song.wav");
  job->thread_count = 3;  // the tiles are shared out over threads
  manager_->AddJob(job);
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.channel_combobox->count() == 1; }, testtime::Ms(30000)))
      << "the combined spectrogram never reached the window";
  const internal::PlotsManager& plots = w.Display()->plots_manager_;
  EXPECT_EQ(w.Display()->shown_spectrogram_, &job->spectrogram);
  EXPECT_EQ(plots.tiles_made_in_place_, 0);
  const std::vector<QImage> expected =
      MakeSpectrogramTileImages(job->spectrogram, w.Display()->ColorMaps()[2], w.Display()->TileFrames());
  ASSERT_EQ(expected.size(), 3u);  // 2000 frames
  ASSERT_EQ(plots.tile_pixmaps_.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(plots.tile_pixmaps_[i].toImage().convertToFormat(QImage::Format_RGB32), expected[i]) << "tile " << i;
  }
  job->Cancel(job);
}

// The channel list hides itself in the window: its first entry selects itself and shows the
// spectrogram, which the report then does not show a second time.
TEST_F(WindowResults, TheFirstListedSpectrogramIsMadeIntoTilesOnce) {
  MainWindow& w = ShownWindow();
  auto job = StartJob("song.wav");
  Fill(job->preview_spectrogram, "Preview", 60.0, 1.0, 0.05);
  Fill(job->spectrogram, "Combined channels", 60.0, 4.0, 0.01);
  job->gui_spectrograms.push_back(&job->spectrogram);  // as the spectrogram step lists it
  const int& made = w.Display()->plots_manager_.tiles_made_in_place_;
  emit manager_->SpectrogramReady(true, false, &job->preview_spectrogram, job);
  EXPECT_EQ(made, 1);
  emit manager_->SpectrogramReady(true, true, &job->spectrogram, job);
  EXPECT_EQ(w.Display()->shown_spectrogram_, &job->spectrogram);
  EXPECT_EQ(made, 2);
}

namespace {

// The shown tiles as images, to compare with those made of a spectrogram in a map.
bool ShowsTiles(MainWindow& w, const std::vector<QImage>& expected) {
  const std::vector<QPixmap>& shown = w.Display()->plots_manager_.tile_pixmaps_;
  if (shown.size() != expected.size()) return false;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (shown[i].toImage().convertToFormat(QImage::Format_RGB32) != expected[i]) return false;
  }
  return true;
}

std::vector<QImage> TilesIn(MainWindow& w, const Spectrogram& spectrogram, int map_index) {
  return MakeSpectrogramTileImages(spectrogram, w.Display()->ColorMaps()[map_index], w.Display()->TileFrames());
}

// Stands in for the tile making of a choice: notes each call and its thread, holds it until
// opened or until the choice is stopped, then makes the tiles as the window would.
struct HeldTileMaking {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  bool failing = false;  // the making then runs out of memory
  int calls = 0;
  int stopped_calls = 0;
  std::vector<std::thread::id> threads;

  ChoiceTiles::Maker Maker(std::shared_ptr<HeldTileMaking> self) {
    return [self](const Spectrogram& spectrogram, const ColorMap& map, int tile_frames, int thread_count,
                  const std::function<bool()>& stopped) {
      std::unique_lock<std::mutex> lock(self->mutex);
      ++self->calls;
      self->threads.push_back(std::this_thread::get_id());
      self->changed.notify_all();
      while (!self->open && !stopped()) self->changed.wait_for(lock, std::chrono::milliseconds(1));
      if (stopped()) ++self->stopped_calls;
      if (self->failing) throw std::bad_alloc();
      lock.unlock();
      return MakeSpectrogramTileImages(spectrogram, map, tile_frames, thread_count, stopped);
    };
  }
  int Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }
};

}  // namespace

// A long song's tiles take a second or more: those of a colour map chosen by hand are made off
// the GUI thread, and the picture keeps its old colours until the new tiles are there.
TEST_F(WindowResults, AChosenColorMapIsMadeOffTheGuiThreadWhileTheOldColoursStayShown) {
  MainWindow& w = ShownWindow();
  const Ui_MainWindow& f = *w.Form();
  auto job = ShowListedSpectrogram("song.wav");
  job->thread_count = 3;
  const int& made_here = w.Display()->plots_manager_.tiles_made_in_place_;
  const int made_before = made_here;
  const std::vector<QImage> rainbow = TilesIn(w, job->spectrogram, 0);
  ASSERT_TRUE(ShowsTiles(w, rainbow));

  f.color_map_comboBox->setCurrentIndex(1);
  EXPECT_EQ(made_here, made_before) << "the tiles were made on the GUI thread";
  EXPECT_TRUE(ShowsTiles(w, rainbow)) << "the old colours went before the new tiles were made";
  // Undo with nothing to undo, while the tiles are on their way: the choice is no edit.
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
  const std::vector<QImage> blue = TilesIn(w, job->spectrogram, 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsTiles(w, blue); }, testtime::Ms(30000)))
      << "the chosen colours never came";
  EXPECT_EQ(made_here, made_before);
  EXPECT_EQ(w.Display()->shown_spectrogram_, &job->spectrogram);
  EXPECT_FALSE(f.action_undo->isEnabled());
  EXPECT_EQ(manager_->preferences_.color_map_idx, 1);
}

// Two choices in quick succession: the first, still being made, stops and never shows; the
// picture ends in the last one's colours.
TEST_F(WindowResults, TwoQuickColorMapChoicesEndInTheLastOnesColours) {
  MainWindow& w = ShownWindow();
  const Ui_MainWindow& f = *w.Form();
  auto job = ShowListedSpectrogram("song.wav");
  const std::vector<QImage> rainbow = TilesIn(w, job->spectrogram, 0);
  auto held = std::make_shared<HeldTileMaking>();
  w.TilesOfChoices()->SetMakerForTesting(held->Maker(held));

  f.color_map_comboBox->setCurrentIndex(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return held->Calls() == 1; }, testtime::Ms(30000)))
      << "the tiles of the choice were not made on a worker";
  f.color_map_comboBox->setCurrentIndex(3);
  // The first making stops without being opened, and the second begins after it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return held->Calls() == 2; }, testtime::Ms(30000)));
  QCoreApplication::processEvents();  // what the first making sent back
  EXPECT_TRUE(ShowsTiles(w, rainbow)) << "a choice that was overtaken showed its colours";
  held->Open();
  const std::vector<QImage> orange = TilesIn(w, job->spectrogram, 3);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsTiles(w, orange); }, testtime::Ms(30000)));
  EXPECT_FALSE(w.TilesOfChoices()->Waiting());
  std::lock_guard<std::mutex> lock(held->mutex);
  EXPECT_EQ(held->stopped_calls, 1);
  for (const std::thread::id& thread : held->threads) EXPECT_NE(thread, std::this_thread::get_id());
}

// Tiles still being made when their job goes or the window closes: they never show, the job's
// spectrogram lives until the making has stopped, and the window waits for nothing else.
TEST_F(WindowResults, ChosenTilesStillBeingMadeWhenTheirJobOrTheWindowGoesAreDropped) {
  enum class Ending { kSameProjectReopened, kWindowClosed, kNoMemory };
  for (const Ending ending : {Ending::kSameProjectReopened, Ending::kWindowClosed, Ending::kNoMemory}) {
    SCOPED_TRACE(static_cast<int>(ending));
    manager_->preferences_.color_map_idx = 0;
    MainWindow& w = ShownWindow();
    const Ui_MainWindow& f = *w.Form();
    std::shared_ptr<TranscriptionJob> job = ShowListedSpectrogram("song.pvxd");
    const std::vector<QImage> rainbow = TilesIn(w, job->spectrogram, 0);
    const std::weak_ptr<TranscriptionJob> first_job = job;
    job.reset();
    auto held = std::make_shared<HeldTileMaking>();
    held->failing = ending == Ending::kNoMemory;
    w.TilesOfChoices()->SetMakerForTesting(held->Maker(held));
    if (ending == Ending::kNoMemory) CloseBoxesAsTheyCome();

    f.color_map_comboBox->setCurrentIndex(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->Calls() == 1; }, testtime::Ms(30000)));
    if (ending == Ending::kSameProjectReopened) {
      std::shared_ptr<TranscriptionJob> again = ShowListedSpectrogram("song.pvxd");
      EXPECT_FALSE(first_job.expired()) << "the spectrogram went while its tiles were being made";
      // The making stops, and its hold on the closed job goes with it.
      const long holders = first_job.use_count();
      EXPECT_TRUE(QTest::qWaitFor([&] { return first_job.use_count() == holders - 1; }, testtime::Ms(30000)));
      QCoreApplication::processEvents();
      EXPECT_EQ(w.Display()->shown_spectrogram_, &again->spectrogram);
      EXPECT_TRUE(ShowsTiles(w, TilesIn(w, again->spectrogram, 2)));
      EXPECT_FALSE(w.TilesOfChoices()->Waiting());
      window_.reset();
    } else if (ending == Ending::kWindowClosed) {
      window_.reset();
      EXPECT_TRUE(first_job.expired());
    } else {
      held->Open();
      EXPECT_TRUE(QTest::qWaitFor([&] { return !w.TilesOfChoices()->Waiting(); }, testtime::Ms(30000)));
      EXPECT_TRUE(ShowsTiles(w, rainbow)) << "a choice without memory for its tiles changed the picture";
      EXPECT_TRUE(QTest::qWaitFor([&] { return !box_texts_.isEmpty(); }, testtime::Ms(30000)));
      EXPECT_EQ(box_texts_.join("|").toStdString(), manager_->language_strings_.OUT_OF_MEMORY);
      boxes_timer_.stop();
      window_.reset();
    }
    std::lock_guard<std::mutex> lock(held->mutex);
    EXPECT_EQ(held->calls, 1);
  }
}

TEST_F(WindowResults, ListedButNotShownOnlyAddsTheEntry) {
  MainWindow& w = ShownWindow();
  const Ui_MainWindow& f = *w.Form();
  auto job = StartJob("song.wav");
  Fill(job->spectrogram, "Combined channels", 60.0, 4.0, 0.01);
  f.horizontal_zoom_slider->setValue(9);
  emit manager_->SpectrogramReady(false, true, &job->spectrogram, job);
  EXPECT_EQ(f.channel_combobox->count(), 1);
  EXPECT_EQ(f.horizontal_zoom_slider->value(), 9);
}

TEST_F(WindowResults, WithTimeVerticalTheFirstPictureMovesTheVerticalSlider) {
  MainWindow& w = ShownWindow();
  const Ui_MainWindow& f = *w.Form();
  f.action_time_vertical_checkbox->setChecked(true);
  ASSERT_TRUE(w.Display()->IsTimeVertical());
  f.horizontal_zoom_slider->setValue(44);
  auto job = StartJob("song.wav");
  Fill(job->spectrogram, "Combined channels", 60.0, 4.0, 0.01);
  emit manager_->SpectrogramReady(true, true, &job->spectrogram, job);
  EXPECT_EQ(f.horizontal_zoom_slider->value(), 44);
  EXPECT_EQ(f.vertical_zoom_slider->value(), TwoPixelPosition(w, f.vertical_zoom_slider, true));
}

TEST_F(WindowResults, AFinerCombinedSpectrogramScalesTheZoomDown) {
  struct Case {
    bool find_notes;
    double job_bins, bins;
    int job_step_ms;
    double step;
    bool other_spectrogram;
    bool time_vertical;
    int h_after, v_after;  // from 100 and 60
  };
  const Case cases[] = {
      {true, 8.0, 8.0, 5, 0.005, false, false, 50, 30},
      {true, 6.0, 6.0, 10, 0.010, false, true, 66, 60},   // key axis horizontal: 100 x 4/6
      {true, 6.0, 6.0, 10, 0.010, false, false, 100, 40}, // key axis vertical: 60 x 4/6
      {true, 4.0, 4.0, 10, 0.010, false, false, 100, 60}, // the defaults
      {false, 8.0, 8.0, 5, 0.005, false, false, 100, 60}, // no note search
      {true, 8.0, 8.0, 5, 0.005, true, false, 100, 60},   // not the combined spectrogram
      {true, 8.0, 4.0, 5, 0.010, false, false, 100, 60},  // reported before it was remade finer
  };
  MainWindow& w = ShownWindow();
  const Ui_MainWindow& f = *w.Form();
  for (const Case& c : cases) {
    w.CloseFile();
    f.action_time_vertical_checkbox->setChecked(c.time_vertical);
    auto job = manager_->CreateJob();
    job->input_filename = root_.filePath("in/song.wav");
    job->find_notes = c.find_notes;
    job->freq_resolution = c.job_bins;
    job->time_step = c.job_step_ms;
    emit manager_->StartedJob(job);
    Fill(job->spectrogram, "Combined channels", 10.0, c.bins, c.step);
    Fill(job->preview_spectrogram, "Preview", 10.0, c.bins, c.step);
    // A listed entry first, so only the rescale can move the sliders.
    emit manager_->SpectrogramReady(false, true, &job->spectrogram, job);
    f.horizontal_zoom_slider->setValue(100);
    f.vertical_zoom_slider->setValue(60);
    const Spectrogram* reported = c.other_spectrogram ? &job->preview_spectrogram : &job->spectrogram;
    emit manager_->SpectrogramReady(true, false, reported, job);
    EXPECT_EQ(f.horizontal_zoom_slider->value(), c.h_after) << c.bins << " " << c.step << " " << c.time_vertical;
    EXPECT_EQ(f.vertical_zoom_slider->value(), c.v_after) << c.bins << " " << c.step << " " << c.time_vertical;
  }
}

// A job's picture arriving after the job left the window, with the job's last other owner
// gone: the report itself keeps the job alive, and the window leaves the picture alone.
TEST_F(WindowResults, ALateSpectrogramOfACancelledJobNeitherDanglesNorReachesTheEditor) {
  // Held by the pipeline too: it waits on the processing thread, also after this body when
  // a check below ended it early.
  const auto may_report = std::make_shared<std::atomic<bool>>(false);
  manager_->SetPipelineForTesting([may_report](JobProcessor& processor, std::shared_ptr<TranscriptionJob> job) {
    processor.StartJob(job);
    while (!*may_report) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Fill(job->spectrogram, "Combined channels", 5.0, 4.0, 0.01);
    emit processor.SpectrogramReady(true, true, &job->spectrogram, job);
  });
  MainWindow& w = ShownWindow();
  std::weak_ptr<TranscriptionJob> watched;
  bool alive_when_reported = false;
  QString reported_name;
  QObject listening;  // goes before what its handler writes
  QObject::connect(manager_.get(), &JobManager::SpectrogramReady, &listening,
                   [&](bool, bool, const Spectrogram* s, std::shared_ptr<TranscriptionJob> job) {
                     alive_when_reported = job && !watched.expired();
                     reported_name = s->name;
                   });
  {
    auto job = manager_->CreateJob();
    job->input_filename = root_.filePath("in/song.wav");
    watched = job;
    manager_->AddJob(job);
  }
  // Waits by time, not by rounds: on a busy machine the job's start can take seconds.
  ASSERT_TRUE(QTest::qWaitFor([&w] { return w.current_job_ != nullptr; }, testtime::Ms(30000))) << "the window never took the job";
  ASSERT_FALSE(watched.expired());
  ASSERT_EQ(w.current_job_, watched.lock());
  {
    auto job = watched.lock();
    job->Cancel(job);
  }
  EXPECT_EQ(w.current_job_, nullptr);
  *may_report = true;
  EXPECT_TRUE(QTest::qWaitFor([&reported_name] { return !reported_name.isEmpty(); }, testtime::Ms(30000)))
      << "the late spectrogram was never reported";
  EXPECT_TRUE(alive_when_reported);
  EXPECT_EQ(reported_name, "Combined channels");
  EXPECT_EQ(w.Form()->channel_combobox->count(), 0);
  EXPECT_EQ(w.Display()->shown_spectrogram_, nullptr);
  // Once delivered, nothing holds the job any more (its queue row included, deleted later).
  EXPECT_TRUE(QTest::qWaitFor([&watched] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return watched.expired();
  }, testtime::Ms(30000))) << "something still holds the cancelled job";
}

TEST_F(WindowResults, TheSheetMusicReportKeepsTheUnsavedFlagAsItWas) {
  MainWindow& w = ShownWindow();
  auto job = StartJob("song.wav");
  emit manager_->FinishedJob(job);
  const QString missing = root_.filePath("out/none.musicxml");
  job->SetHasUnsavedChanges(false, true);
  w.SheetMusicReady(false, false, missing, job);
  EXPECT_FALSE(job->has_unsaved_changes);
  EXPECT_FALSE(w.windowTitle().contains('*'));
  EXPECT_TRUE(LogTexts().contains("Error: sheet music file not found"));

  job->SetHasUnsavedChanges(true, false);
  w.SheetMusicReady(false, false, missing, job);
  EXPECT_TRUE(job->has_unsaved_changes);
  EXPECT_TRUE(w.windowTitle().endsWith('*'));
}

TEST(AudioMemoryCheck, EstimateAndMessage) {
  struct Case {
    double duration;
    int available;
    bool crash_found;
    const char* ratio;
    int64_t required;
    const char* detail;  // empty: enough memory
  };
  const Case cases[] = {
      {100.0, 499, false, "4.990", 500, "100 second song, estimated required RAM=500MB, available RAM=499MB"},
      {100.0, 500, false, "5.000", 500, ""},
      {100.0, 999, true, "9.990", 1000, "100 second song, estimated required RAM=1000MB, available RAM=999MB"},
      {100.4, 100, false, "0.996", 502, "100 second song, estimated required RAM=502MB, available RAM=100MB"},
      {0.0, 321, false, "321.000", 0, ""},
      {0.0, 0, true, "0.000", 0, ""},
  };
  for (const Case& c : cases) {
    const AudioMemoryCheck check = CheckAudioMemory(c.duration, c.available, c.crash_found);
    EXPECT_EQ(QString::number(check.available_per_second, 'f', 3), c.ratio) << c.duration;
    EXPECT_EQ(check.required_mb, c.required) << c.duration;
    EXPECT_EQ(check.too_little, *c.detail != '\0') << c.duration;
    EXPECT_EQ(check.detail, c.detail) << c.duration;
  }
}

TEST_F(WindowResults, AudioReadyLogsTheLengthAndTheMemoryPerSecond) {
  ShownWindow();
  auto job = StartJob("song.wav");
  job->duration = 0.0;  // needs no memory: never a message box
  emit manager_->AudioReady(job);
  const QStringList log = LogTexts();
  EXPECT_TRUE(log.contains("Audio loaded: duration=0"));
  // The machine's own free memory, read from the system.
  const QStringList ratio = log.filter("RAM audio ratio: ");
  ASSERT_EQ(ratio.size(), 1);
  EXPECT_TRUE(ratio[0].endsWith(".000 MB/s")) << ratio[0].toStdString();
  EXPECT_GT(ratio[0].mid(17).chopped(5).toDouble(), 0.0);
}

// A message without a title of its own comes in the program's.
TEST_F(WindowResults, ShowStringShowsAModalBoxWithTheTitle) {
  MainWindow& w = ShownWindow();
  struct Case {
    QString given, shown;
  };
  for (const auto& [given, shown] : {Case{"xyz", "xyz"}, Case{"", "Partivox"}}) {
    QString title, text;
    int buttons = 0;
    // Goes with this body: an answer whose box never came must not fire in a later test.
    QObject answering;
    QTimer::singleShot(0, &answering, [&]() {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      title = box->windowTitle();
      text = box->text();
      buttons = box->buttons().size();
      box->buttons().front()->click();
    });
    w.ShowString("abc", given);
    EXPECT_EQ(title, shown);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(LogTexts().contains("Show message: title=" + given + ", message=abc"));
  }
}
