#pragma once
// A real main window over a JobManager of its own: preferences and log in a home of its
// own, an install folder with the English language file and a small second language
// ("Testish"), no web service and no update check. Tests set preferences before MakeWindow.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "app/manager/JobManager.h"
#include "app/processor/PipelineDrivers.h"
#include "app/start/QueuedTypes.h"
#include "common/TestHome.h"
#include "common/TestPaths.h"
#include "editor/playback/PlaybackManager.h"
#include "model/job/TranscriptionJob.h"
#include "window/main/MainWindow.h"

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    QCoreApplication::setApplicationName(QStringLiteral("Partivox"));
    RegisterQueuedTypes();
    const QString languages = root_.filePath("install/languages");
    ASSERT_TRUE(QDir().mkpath(languages));
    ASSERT_TRUE(QFile::copy(testpaths::SourceDir() + "/resources/languages/English.json",
                            languages + "/English.json"));
    QFile testish(languages + "/Testish.json");
    ASSERT_TRUE(testish.open(QIODevice::WriteOnly));
    testish.write(R"({"GUI_MENU_FILE": "Fyle", "GUI_MENU_OPEN": "Opn", "GUI_PANEL_MIDI_TRACK": "Trak",
                     "GUI_PLAYBACK_HERE_TO_END": "Heer", "GUI_PANEL_RAINBOW": "Raynbo",
                     "GUI_PANEL_SIXTEENTH_NOTE": "Sixtenth", "GUI_TIP_STOP": "Stopp"})");
    testish.close();
    manager_ = std::make_shared<JobManager>(false, root_.filePath("install"));
    manager_->preferences_.check_for_updates_on_open = false;
    manager_->preferences_.send_usage_information = false;
    ASSERT_FALSE(manager_->StartupTasks());
  }

  void TearDown() override {
    // An answer whose box never came goes before anything else can run it: it would click in
    // another test's box and write into the finished body's text.
    answers_.reset();
    window_.reset();
    manager_.reset();
  }

  // Answers the next modal message box with `button` once its modal loop runs, and keeps its
  // text (until the teardown).
  void AnswerNextBox(QMessageBox::StandardButton button, QString* text = nullptr) {
    QTimer::singleShot(0, answers_.get(), [button, text]() {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      if (text) *text = box->text();
      if (QAbstractButton* b = box->button(button)) b->click();
    });
  }

  // The project writer has tests of its own: here it only writes a marker where it is told.
  void WriteMarkerProjects() {
    PipelineDrivers drivers = PipelineDrivers::Standard(&manager_->app_paths_);
    drivers.save_project = [](std::shared_ptr<TranscriptionJob> job) -> PipelineDrivers::ProjectWrite {
      const QString path = job->output_paths[TranscriptionJob::kSlotProject];
      return [path] {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("pvxd") == 4;
      };
    };
    manager_->SetDriversForTesting(drivers);
  }

  // Closes every message box as it comes (once it shows), keeping its text in box_texts_ and
  // its title in box_titles_.
  void CloseBoxesAsTheyCome() {
    boxes_timer_.setInterval(5);
    QObject::connect(&boxes_timer_, &QTimer::timeout, [this]() {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      box_texts_ << box->text();
      box_titles_ << box->windowTitle();
      box->done(QMessageBox::Ok);
    });
    boxes_timer_.start();
  }

  MainWindow& MakeWindow(std::shared_ptr<TranscriptionJob> startup_job = nullptr) {
    window_ = std::make_unique<MainWindow>(manager_, std::move(startup_job));
    return *window_;
  }

  // Returns once the playback thread has run every command the window queued to it so far:
  // a state the test then gives the engine is not undone by a command still on its way.
  static void SettlePlayback(MainWindow& w) {
    QMetaObject::invokeMethod(w.Playback(), [] {}, Qt::BlockingQueuedConnection);
  }

  // The texts of the run's log entries so far, oldest first.
  QStringList LogTexts() const {
    QStringList texts;
    for (const QString& line : manager_->RunLogForTesting().split('\n', Qt::SkipEmptyParts)) {
      const QString plain = JobManager::DecodeLastLogLine(line);
      texts << plain.mid(plain.indexOf(QStringLiteral(": ")) + 2);
    }
    return texts;
  }

  TestHome home_;
  QTemporaryDir root_;
  std::shared_ptr<JobManager> manager_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<QObject> answers_ = std::make_unique<QObject>();
  QTimer boxes_timer_;
  QStringList box_texts_;
  QStringList box_titles_;
};
