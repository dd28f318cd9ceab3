// The windowed start with the real dialogs behind the window's hooks: the window shown in
// its language, one sheet-music viewer at a time, the about, feedback and preferences
// dialogs run from the menus, and the updater window's answer when no tool is there.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSlider>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <mutex>
#include <vector>
#include <gtest/gtest.h>

#include "app/manager/JobManager.h"
#include "app/start/QueuedTypes.h"
#include "common/TestHome.h"
#include "common/TestPaths.h"
#include "common/TimeScale.h"
#include "desktop/MainWindowStart.h"
#include "dialogs/about/AboutDialog.h"
#include "dialogs/feedback/FeedbackDialog.h"
#include "dialogs/forms/Forms.h"
#include "dialogs/preferences/PreferencesDialog.h"
#include "dialogs/viewer/Viewer.h"
#include "editor/display/DisplayManager.h"
#include "window/forms/MainForm.h"
#include "window/main/MainWindow.h"

namespace {

// Runs `step` on the next modal dialog of type T once its loop is running.
template <typename T>
void OnNextModal(std::function<void(T*)> step) {
  QTimer::singleShot(0, [step]() {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) step(dialog);
  });
}

class WindowStart : public ::testing::Test {
 protected:
  void SetUp() override {
    QCoreApplication::setApplicationName(QStringLiteral("Partivox"));
    RegisterQueuedTypes();
    manager_ = std::make_shared<JobManager>(false, testpaths::BinaryDir() + "/bin");
    manager_->preferences_.check_for_updates_on_open = false;
    manager_->preferences_.send_usage_information = false;
    manager_->preferences_.language_string = "English";
    ASSERT_FALSE(manager_->StartupTasks());
    window_ = StartMainWindow(manager_, nullptr);
    w_ = qobject_cast<MainWindow*>(window_.get());
    ASSERT_NE(w_, nullptr);
  }
  void TearDown() override {
    window_.reset();
    manager_.reset();
  }

  TestHome home_;
  std::shared_ptr<JobManager> manager_;
  std::unique_ptr<QObject> window_;
  MainWindow* w_ = nullptr;
};

}  // namespace

TEST_F(WindowStart, TheWindowShowsInItsLanguageAndHoldsOneViewer) {
  EXPECT_TRUE(w_->isVisible());
  EXPECT_EQ(w_->windowTitle(), "Partivox");
  EXPECT_EQ(w_->Form()->menuFile->title(), "&File");
  // The editor can open its note menu: the hook is filled, and no menu is open yet.
  ASSERT_TRUE(w_->Display()->note_menu_.open && w_->Display()->note_menu_.is_open);
  EXPECT_FALSE(w_->Display()->note_menu_.is_open());
  const QString score = testpaths::SourceDir() + "/tests/dialogs/data/fixture_score.xml";
  w_->OpenSheetMusicViewer(score, true, false);
  QPointer<Viewer> first = w_->findChild<Viewer*>();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isVisible());
  w_->OpenSheetMusicViewer(score, false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);
  ASSERT_EQ(w_->findChildren<Viewer*>().size(), 1);
  Viewer* second = w_->findChild<Viewer*>();
  EXPECT_TRUE(second->isVisible());
  // Closing the file hides the viewer; the window keeps it for the next panel layout.
  EXPECT_TRUE(w_->CloseFile());
  EXPECT_FALSE(second->isVisible());
}

TEST_F(WindowStart, MenuCommandsRunTheRealDialogs) {
  bool about_seen = false;
  OnNextModal<AboutDialog>([&](AboutDialog* d) {
    about_seen = true;
    d->accept();
  });
  w_->Form()->action_about->trigger();
  EXPECT_TRUE(about_seen);

  bool feedback_seen = false;
  OnNextModal<FeedbackDialog>([&](FeedbackDialog* d) {
    feedback_seen = true;
    EXPECT_TRUE(w_->FeedbackOpen());
    d->close();
  });
  w_->Form()->action_send_feedback->trigger();
  EXPECT_TRUE(feedback_seen);
  EXPECT_FALSE(w_->FeedbackOpen());

  // The preferences dialog's scale slider rescales the window live; cancel brings it back.
  QSize during;
  OnNextModal<PreferencesDialog>([&](PreferencesDialog* d) {
    d->Form()->ui_scale_slider->setValue(200);
    during = w_->IconSize();
    d->reject();
  });
  w_->Form()->action_preferences->trigger();
  EXPECT_EQ(during, QSize(50, 50));
  EXPECT_EQ(w_->IconSize(), QSize(25, 25));
}

TEST_F(WindowStart, AnAcceptedPreferencesDialogReachesTheNextSong) {
  std::mutex mutex;
  std::vector<bool> seen;  // what the processing thread read, one entry per job
  manager_->SetPipelineForTesting([&](JobProcessor& p, std::shared_ptr<TranscriptionJob>) {
    std::lock_guard<std::mutex> lock(mutex);
    seen.push_back(p.PreferencesInUse().open_sheet_music_after_processing);
  });
  const bool stored = manager_->preferences_.open_sheet_music_after_processing;
  OnNextModal<PreferencesDialog>([&](PreferencesDialog* d) {
    d->Form()->auto_open_sheet_music_checkbox->setChecked(!stored);
    d->Form()->buttonBox->button(QDialogButtonBox::Ok)->click();
  });
  w_->Form()->action_preferences->trigger();
  ASSERT_EQ(manager_->preferences_.open_sheet_music_after_processing, !stored);
  manager_->AddJob(manager_->CreateJob());
  // Bounded by time, not by rounds: with nothing queued a round returns at once, and a busy
  // machine may take seconds to start the processing thread.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < testtime::Ms(30000)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::lock_guard<std::mutex> lock(mutex);
    if (!seen.empty()) break;
    QThread::msleep(2);
  }
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(seen, std::vector<bool>{!stored});
}

TEST(WindowStartUpdater, WithoutAToolNothingIsRestarted) {
  // An image that could be restarted, and notes it when it is; no update tool beside the
  // program: the updater's run ends by itself and neither restarts nor starts the image.
  QTemporaryDir dir;
  const QString image = dir.filePath("Partivox.AppImage");
  QFile file(image);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(dir.filePath("started")).toUtf8());
  file.close();
  file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
  ASSERT_FALSE(QFileInfo::exists(QCoreApplication::applicationDirPath() + "/appimageupdatetool-x86_64.AppImage"));
  const bool had_image = qEnvironmentVariableIsSet("APPIMAGE");
  const QByteArray old_image = qgetenv("APPIMAGE");
  qputenv("APPIMAGE", image.toUtf8());
  bool closed_by_the_test = false;
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&closed_by_the_test] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      closed_by_the_test = true;
      modal->close();
    }
  });
  guard.start(5000);
  const UpdateToolRun run = RunAppImageUpdater();
  const QString restart = run.restart;
  if (had_image) {
    qputenv("APPIMAGE", old_image);
  } else {
    qunsetenv("APPIMAGE");
  }
  EXPECT_FALSE(closed_by_the_test);
  EXPECT_TRUE(restart.isEmpty()) << restart.toStdString();
  QThread::msleep(200);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("started")));
}
