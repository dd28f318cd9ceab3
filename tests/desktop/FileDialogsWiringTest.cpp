// The window's file commands over the real dialogs: the open dialog queues what it accepts
// and reports a file that does not exist, the bulk dialog gives same-named recordings
// outputs of their own, the save dialog's accepted name is written as the project, and a
// name the disk refused is not taken for the project's.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <mutex>

#include "app/processor/PipelineDrivers.h"
#include "common/QuietSong.h"
#include "common/NextDialog.h"
#include "common/TimeScale.h"
#include "desktop/FileDialogsWiring.h"
#include "dialogs/bulk/BulkProcessDialog.h"
#include "dialogs/driving/ModalDriver.h"
#include "dialogs/forms/Forms.h"
#include "dialogs/open/OpenDialog.h"
#include "dialogs/saveas/SaveAsDialog.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/Preferences.h"
#include "window/WindowFixture.h"
#include "window/forms/MainForm.h"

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

// The window over the real save dialog and project writer, shown and active at 1280x800 so
// that its keys go where a user's go. Every write starts with an edit the window takes while
// the file is written, as a user's edit made meanwhile.
class RefusedSave : public FileDialogsWiring {
 protected:
  void SetUp() override {
    FileDialogsWiring::SetUp();
    PipelineDrivers drivers = PipelineDrivers::Standard(&manager_->app_paths_);
    drivers.save_project = [this, standard = drivers.save_project](
                               std::shared_ptr<TranscriptionJob> job) -> PipelineDrivers::ProjectWrite {
      PipelineDrivers::ProjectWrite write = standard(job);
      if (!write) return write;
      return [this, write, job] {
        QMetaObject::invokeMethod(
            window_.get(), [job] { job->SetHasUnsavedChanges(true, false); }, Qt::BlockingQueuedConnection);
        return write();
      };
    };
    manager_->SetDriversForTesting(drivers);
  }

  MainWindow& MakeShownWindow() {
    MainWindow& w = MakeWiredWindow();
    w.resize(1280, 800);
    w.show();
    QObject::connect(&w, &QWidget::windowTitleChanged, [this](const QString& title) { titles_ << title; });
    return w;
  }

  // Ctrl+S typed into the window, active again as after a dialog closes on a desktop.
  static void PressCtrlS(MainWindow& w) {
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testtime::Ms(5000)));
    QTest::keyClick(w.windowHandle(), Qt::Key_S, Qt::ControlModifier);
  }

  // A processed song of 3 s of quiet mono audio, which a project file can hold, edited.
  std::shared_ptr<TranscriptionJob> ShowEditedSong() {
    auto job = manager_->CreateJob();
    job->input_filename = root_.filePath("song.wav");
    emit manager_->StartedJob(job);
    GiveQuietSong(*job, 3);
    job->finished = true;
    emit manager_->FinishedJob(job);
    job->SetHasUnsavedChanges(true, false);
    return job;
  }

  // Answers each dialog as it shows: the save dialog gets save_to_ typed and OK, the question
  // about unsaved changes Yes; any other box is read and closed.
  void AnswerAsTheyCome() {
    answers_timer_.setInterval(5);
    QObject::connect(&answers_timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible()) return;
      if (auto* dialog = qobject_cast<SaveAsDialog*>(modal)) {
        ++save_dialogs_;
        dialog->Form().filename_lineedit->clear();
        QTest::keyClicks(dialog->Form().filename_lineedit, save_to_);
        modal::Click(dialog->Form().buttonBox->button(QDialogButtonBox::Ok));
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
          yes->click();
        } else {
          box_texts_ << box->text();
          box->done(QMessageBox::Ok);
        }
      }
    });
    answers_timer_.start();
  }

  static void Settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }

  QString WriteFailed(const QString& path) const {
    return QString::fromStdString(manager_->language_strings_.FILE_WRITE_FAILED) + path;
  }

  QTimer answers_timer_;
  QString save_to_;
  int save_dialogs_ = 0;
  QStringList titles_;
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

// Saved into a "folder" that is a regular file, which root cannot write into either: the
// title keeps the recording's name (while the file was being written too, and after the next
// edit), the job names no project and nothing enters the recent files. The same on each road
// to the save dialog; a save to a place that takes the file then names it.
TEST_F(RefusedSave, TheTitleKeepsTheNameItHadUntilAFileIsWritten) {
  struct Road {
    const char* name;
    std::function<void(MainWindow&)> take;
  };
  const Road roads[] = {
      {"File > Save as", [](MainWindow& w) { w.Form()->action_save_as->trigger(); }},
      {"Ctrl+S before there is a project", [](MainWindow& w) { PressCtrlS(w); }},
      {"Yes to saving when closing", [](MainWindow& w) { w.close(); }},
  };
  const QString refused = Touch("a file, not a folder") + "/song.pvxd";
  const QString project = root_.filePath("song.pvxd");
  AnswerAsTheyCome();
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    QFile::remove(project);
    manager_->preferences_.recent_files.clear();
    box_texts_.clear();
    MainWindow& w = MakeShownWindow();
    auto job = ShowEditedSong();
    ASSERT_EQ(w.windowTitle().toStdString(), "song.wav*");
    titles_.clear();
    save_dialogs_ = 0;

    save_to_ = refused;
    road.take(w);
    Settle();
    EXPECT_EQ(save_dialogs_, 1);
    EXPECT_EQ(box_texts_.join(" | ").toStdString(), WriteFailed(refused).toStdString());
    EXPECT_EQ(w.windowTitle().toStdString(), "song.wav*");
    EXPECT_EQ(titles_.filter("pvxd").join(" | ").toStdString(), "");
    EXPECT_EQ(job->output_paths[TranscriptionJob::kSlotProject].toStdString(), "");
    EXPECT_TRUE(manager_->preferences_.recent_files.isEmpty());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(LogTexts().contains("Save failed: format=pvxd, filename=" + refused));
    job->SetHasUnsavedChanges(true, false);  // the next edit
    EXPECT_EQ(w.windowTitle().toStdString(), "song.wav*");

    // The edit made while the file was written keeps the mark.
    save_to_ = project;
    road.take(w);
    Settle();
    EXPECT_EQ(save_dialogs_, 2);
    EXPECT_TRUE(QFileInfo(project).size() > 0);
    EXPECT_EQ(w.windowTitle().toStdString(), "song.pvxd*");
    EXPECT_EQ(manager_->preferences_.recent_files.join(" | ").toStdString(), project.toStdString());
    window_.reset();
  }
}

// A project already written, then saved as into a place the disk refuses: the title and the
// recent files keep the project's name, and Ctrl+S writes that project in place, no dialog.
TEST_F(RefusedSave, ASavedProjectKeepsItsNameAndCtrlSWritesItInPlace) {
  const QString project = root_.filePath("song.pvxd");
  const QString refused = Touch("a file, not a folder") + "/other.pvxd";
  AnswerAsTheyCome();
  MainWindow& w = MakeShownWindow();
  auto job = ShowEditedSong();
  save_to_ = project;
  w.Form()->action_save_as->trigger();
  Settle();
  ASSERT_EQ(w.windowTitle().toStdString(), "song.pvxd*");
  QFile::resize(project, 0);
  titles_.clear();

  save_to_ = refused;
  w.Form()->action_save_as->trigger();
  Settle();
  EXPECT_EQ(box_texts_.join(" | ").toStdString(), WriteFailed(refused).toStdString());
  EXPECT_EQ(w.windowTitle().toStdString(), "song.pvxd*");
  EXPECT_EQ(titles_.filter("other").join(" | ").toStdString(), "");
  EXPECT_EQ(manager_->preferences_.recent_files.join(" | ").toStdString(), project.toStdString());

  PressCtrlS(w);
  Settle();
  EXPECT_EQ(save_dialogs_, 2);
  EXPECT_GT(QFileInfo(project).size(), 0);
  EXPECT_TRUE(LogTexts().contains("Saved: format=pvxd, filename=" + project));
  EXPECT_EQ(box_texts_.size(), 1);
}

}  // namespace
