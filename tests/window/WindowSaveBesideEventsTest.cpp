// Saving a just-processed song from the window with the real project writer: its audio is
// compressed and the file written while the window goes on handling events, the status line
// says it is saving, an edit made meanwhile goes into the next save, a second save or a close
// asked for meanwhile waits for the first, and the file written reopens whole.
#include <QStatusBar>
#include <QTimer>
#include <cmath>
#include <functional>

#include "FilesFixture.h"
#include "formats/project/Pvxd.h"
#include "model/settings/Preferences.h"

namespace {

class WindowSaveBesideEvents : public FilesFixture {
 protected:
  // A finished job holding 40 s of decoded stereo audio (the saved project compresses it) and
  // one note, with its project file named.
  std::shared_ptr<TranscriptionJob> ShowProcessedSong() {
    auto job = ShowFinishedJob(root_.filePath("song.wav"));
    constexpr int kRate = 44100, kFrames = 40 * kRate;
    job->sample_rate = kRate;
    job->channel_count = 2;
    job->frame_count = kFrames;
    job->duration = 40.0;
    job->stop_time = 40.0;
    job->samples.resize(size_t(kFrames) * 2);
    job->mono.resize(kFrames);
    for (int i = 0; i < kFrames; ++i) {
      const double t = double(i) / kRate;
      const double a = 0.3 * std::sin(2 * M_PI * 220.0 * t) * std::exp(-std::fmod(t, 0.5) * 4.0);
      const double b = 0.2 * std::sin(2 * M_PI * 331.0 * t + 0.1 * (i % 7));
      job->samples[size_t(i) * 2] = int16_t(std::lround(a * 32767));
      job->samples[size_t(i) * 2 + 1] = int16_t(std::lround(b * 32767));
      job->mono[size_t(i)] = float((a + b) / 2);
    }
    job->compact_project = true;
    job->note_data.SetNoteList({Note(40, 1.0, 1.5)});
    job->SetOutputPath(EXPORT_PVXD, root_.filePath("song.pvxd"));
    QFile(root_.filePath("song.pvxd")).open(QIODevice::WriteOnly);  // Save writes in place
    job->SetHasUnsavedChanges(true, false);
    return job;
  }

  std::shared_ptr<TranscriptionJob> Reopen() {
    auto reopened = manager_->CreateJob();
    Pvxd().Load(root_.filePath("song.pvxd"), reopened);
    return reopened;
  }

  // Runs `during` at every tick of a 5 ms timer while `save` runs; the ticks that came.
  int TicksDuring(const std::function<void()>& save, const std::function<void(int tick)>& during) {
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] { during(++ticks); });
    timer.start();
    save();
    timer.stop();
    return ticks;
  }
};

TEST_F(WindowSaveBesideEvents, TheWindowGoesOnWhileTheSongIsSavedAndEditsGoIntoTheNextSave) {
  MainWindow& w = MakeFilesWindow();
  auto job = ShowProcessedSong();
  const int mark = LogTexts().size();
  QStringList status_seen;
  int second_save_logs = -1;
  const int ticks = TicksDuring([&] { w.Save(); }, [&](int tick) {
    status_seen << w.statusBar()->currentMessage();
    if (tick == 1) {
      // The note menu's volume edit, made while the file is written.
      job->note_data.SetVolume(0, 100);
      job->SetHasUnsavedChanges(true, false);
      // A second save meanwhile does not start a second write.
      const int before = LogTexts().size();
      w.Save();
      w.ShowSaveAsDialog(true, false);
      second_save_logs = LogTexts().size() - before;
    }
  });
  ASSERT_GT(ticks, 0) << "the window handled no event while the project was written";
  EXPECT_EQ(second_save_logs, 0);
  EXPECT_TRUE(save_modes_.isEmpty());
  const QString saving = QString::fromStdString(manager_->language_strings_.GUI_STATUS_SAVING_FILE);
  EXPECT_EQ(status_seen.front(), saving);
  EXPECT_NE(w.statusBar()->currentMessage(), saving);
  const QString project = root_.filePath("song.pvxd");
  EXPECT_EQ(LogSince(mark), (QStringList{"Save", "Saved: format=pvxd, filename=" + project}));

  // Written as it stood when the save began; the edit keeps the unsaved mark.
  EXPECT_TRUE(job->has_unsaved_changes);
  EXPECT_EQ(w.windowTitle(), "song.pvxd*");
  auto reopened = Reopen();
  ASSERT_FALSE(reopened->cancelled);
  EXPECT_EQ(reopened->frame_count, job->frame_count);
  EXPECT_EQ(reopened->channel_count, 2);
  ASSERT_EQ(reopened->note_data.Notes().size(), 1u);
  EXPECT_EQ(reopened->note_data.Notes()[0].key, 40);
  EXPECT_EQ(reopened->note_data.Notes()[0].volume, Note::kDefaultVolume);

  // The next save takes the edit and clears the mark.
  TicksDuring([&] { w.Save(); }, [](int) {});
  EXPECT_FALSE(job->has_unsaved_changes);
  EXPECT_EQ(w.windowTitle(), "song.pvxd");
  EXPECT_EQ(Reopen()->note_data.Notes().at(0).volume, 100);
}

TEST_F(WindowSaveBesideEvents, AskedToCloseWhileSavingTheWindowClosesOnceTheFileIsWritten) {
  MainWindow& w = MakeFilesWindow();
  auto job = ShowProcessedSong();
  w.show();
  bool closed_during_save = true;
  const int ticks = TicksDuring([&] { w.Save(); }, [&](int tick) {
    if (tick == 1) closed_during_save = w.close();
  });
  ASSERT_GT(ticks, 0);
  EXPECT_FALSE(closed_during_save);
  EXPECT_FALSE(job->has_unsaved_changes);
  for (int i = 0; i < 50 && w.isVisible(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(Reopen()->cancelled);
}

}  // namespace
