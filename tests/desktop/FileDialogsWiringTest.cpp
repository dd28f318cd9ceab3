// The window's file commands over the real dialogs: the open dialog queues what it accepts
// and reports a file that does not exist, the bulk dialog gives same-named recordings
// outputs of their own, and the save dialog's accepted name is written as the project.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <mutex>

#include "app/processor/PipelineDrivers.h"
#include "common/NextDialog.h"
#include "desktop/FileDialogsWiring.h"
#include "dialogs/bulk/BulkProcessDialog.h"
#include "dialogs/driving/ModalDriver.h"
#include "dialogs/forms/Forms.h"
#include "dialogs/open/OpenDialog.h"
#include "dialogs/saveas/SaveAsDialog.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/Preferences.h"
#include "window/WindowFixture.h"

namespace {

class FileDialogsWiring : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    manager_->SetPipelineForTesting([this](JobProcessor&, std::shared_ptr<TranscriptionJob> job) {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(job);
    });
  }
  MainWindow& MakeWiredWindow() {
    MainWindow& w = MakeWindow();
    w.file_dialogs_ = FileDialogsFor(&w, manager_.get());
    return w;
  }
  QString Touch(const QString& name) {
    const QString path = root_.filePath(name);
    QFile(path).open(QIODevice::WriteOnly);
    return path;
  }
  std::vector<std::shared_ptr<TranscriptionJob>> Jobs(size_t count) {
    for (int i = 0; i < 500; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
      QThread::msleep(2);
      std::lock_guard<std::mutex> lock(mutex_);
      if (jobs_.size() >= count) break;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_;
  }
  std::mutex mutex_;
  std::vector<std::shared_ptr<TranscriptionJob>> jobs_;
};

TEST_F(FileDialogsWiring, TheOpenDialogQueuesWhatItAcceptsAndSaysWhenAFileIsMissing) {
  MainWindow& w = MakeWiredWindow();
  const QString song = Touch("Nocturne.flac");
  QString box_text;
  OnNextDialog<OpenDialog>([&](OpenDialog* dialog) {
    // A file that does not exist: the dialog stays open and the window shows why.
    dialog->Form()->filename_lineedit->setText(root_.filePath("gone.flac"));
    OnNextDialog<QMessageBox>([&](QMessageBox* box) {
      box_text = box->text();
      box->done(QMessageBox::Ok);
      QTimer::singleShot(0, [dialog, song]() {
        dialog->Form()->filename_lineedit->setText(song);
        modal::Click(dialog->Form()->buttonBox->button(QDialogButtonBox::Ok));
      });
    });
    modal::Click(dialog->Form()->buttonBox->button(QDialogButtonBox::Ok));
  });
  w.AddFiles({song});
  EXPECT_EQ(box_text, QString::fromStdString(manager_->language_strings_.AUDIO_FILE_DOES_NOT_EXIST));
  const auto jobs = Jobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0]->input_filename, song);
  EXPECT_EQ(manager_->preferences_.recent_files, QStringList{song});

  // Cancelled: nothing more queued.
  OnNextDialog<OpenDialog>([](OpenDialog* dialog) { dialog->reject(); });
  w.AddFiles({song});
  EXPECT_EQ(Jobs(2).size(), 1u);
  EXPECT_TRUE(LogTexts().contains("Canceled open dialog"));
}

TEST_F(FileDialogsWiring, SameNamedRecordingsInABulkRunWriteFilesOfTheirOwn) {
  MainWindow& w = MakeWiredWindow();
  const QString out = root_.filePath("out");
  ASSERT_TRUE(QDir().mkpath(out));
  manager_->preferences_.default_save_folder = out;
  const QString live = Touch("song.live.mp3");
  const QString studio = Touch("song.studio.mp3");
  OnNextDialog<BulkProcessDialog>([](BulkProcessDialog* dialog) {
    modal::Click(dialog->Form()->midi_radio_button);
    modal::Click(dialog->Form()->buttonBox->button(QDialogButtonBox::Ok));
  });
  w.AddFiles({live, studio});
  const auto jobs = Jobs(2);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0]->input_filename, live);
  EXPECT_EQ(jobs[0]->output_paths[TranscriptionJob::kSlotMidi], out + "/song.mid");
  EXPECT_EQ(jobs[1]->input_filename, studio);
  EXPECT_EQ(jobs[1]->output_paths[TranscriptionJob::kSlotMidi], out + "/song (2).mid");
  EXPECT_EQ(manager_->preferences_.recent_files, (QStringList{studio, live}));
}

TEST_F(FileDialogsWiring, TheSaveDialogsNameIsWrittenAsTheProject) {
  // The project writer itself has its own tests; here it only records where it wrote.
  QStringList written;
  PipelineDrivers drivers = PipelineDrivers::Standard(&manager_->app_paths_);
  drivers.save_project = [&written](std::shared_ptr<TranscriptionJob> job) -> PipelineDrivers::ProjectWrite {
    return [&written, job] {
      written << job->output_paths[TranscriptionJob::kSlotProject];
      QFile file(written.last());
      return file.open(QIODevice::WriteOnly) && file.write("pvxd") == 4;
    };
  };
  manager_->SetDriversForTesting(drivers);
  MainWindow& w = MakeWiredWindow();
  auto job = manager_->CreateJob();
  job->input_filename = root_.filePath("Etude.wav");
  emit manager_->StartedJob(job);
  emit manager_->FinishedJob(job);
  job->SetHasUnsavedChanges(true, false);
  const QString project = root_.filePath("Etude.pvxd");
  OnNextDialog<SaveAsDialog>([&](SaveAsDialog* dialog) {
    dialog->Form().filename_lineedit->setText(project);
    modal::Click(dialog->Form().buttonBox->button(QDialogButtonBox::Ok));
  });
  w.Save();
  EXPECT_EQ(written, QStringList{project});
  EXPECT_FALSE(job->has_unsaved_changes);
  EXPECT_EQ(w.windowTitle(), "Etude.pvxd");
  EXPECT_TRUE(LogTexts().contains("Saved: format=pvxd, filename=" + project));
}

}  // namespace
