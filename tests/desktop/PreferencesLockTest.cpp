// A lock beside the preferences that is no plain file (a named pipe, a folder, a link to
// nowhere or to a fresh file) never holds the window: Save As through the real dialog writes
// the project, the user is told once that the preferences were not saved, and the exit ends;
// the preferences and the lock's name stay as they were.
#include <algorithm>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include "common/FileBytes.h"
#include "common/HoldRelease.h"
#include "common/NextDialog.h"
#include "common/TimeScale.h"
#include "desktop/FileDialogsWiring.h"
#include "dialogs/driving/ModalDriver.h"
#include "dialogs/forms/Forms.h"
#include "dialogs/saveas/SaveAsDialog.h"
#include "model/settings/Preferences.h"
#include "window/EditableJobFixture.h"
#include "window/forms/MainForm.h"

namespace {

enum class Lock { kPipe, kFolder, kDanglingLink, kFreshLink };

const struct LockCase {
  const char* name;
  Lock lock;
} kLocks[] = {
    {"NamedPipe", Lock::kPipe},
    {"Folder", Lock::kFolder},
    {"LinkToNowhere", Lock::kDanglingLink},
    {"LinkToAFreshFile", Lock::kFreshLink},
};

void PrintTo(const LockCase& c, std::ostream* out) { *out << c.name; }

using testfiles::ReadAll;
using testfiles::TypeOf;

class PreferencesLockFixture : public EditableJobFixture {
 protected:
  void SetUp() override {
    EditableJobFixture::SetUp();
    WriteMarkerProjects();
    manager_->preferences_.default_save_folder = root_.path();
    ASSERT_EQ(manager_->preferences_.Save({}), SettingsWrite::kWritten);
    stored_ = ReadAll(preferences());
    outside_ = root_.filePath(QStringLiteral("outside.txt"));
    QFile file(outside_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("OUTSIDE");
  }
  void TearDown() override {
    if (TypeOf(lock()) == S_IFDIR) QDir().rmdir(lock());
    ::unlink(QFile::encodeName(lock()).constData());
    EditableJobFixture::TearDown();
  }

  QString preferences() const { return manager_->preferences_.settings_path; }
  QString lock() const { return preferences() + QStringLiteral(".lock"); }

  void PlantLock(Lock kind) { PlantAt(lock(), kind); }
  // kind at name; a link to nowhere points into a folder that is not there.
  void PlantAt(const QString& name, Lock kind) {
    const QByteArray native = QFile::encodeName(name);
    switch (kind) {
      case Lock::kPipe:
        ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
        break;
      case Lock::kFolder:
        ASSERT_TRUE(QDir().mkdir(name));
        break;
      case Lock::kDanglingLink:
        ASSERT_TRUE(QFile::link(root_.filePath(QStringLiteral("gone/nothing-here")), name));
        break;
      case Lock::kFreshLink:
        ASSERT_TRUE(QFile::link(outside_, name));
        break;
    }
  }

  // In the next save dialog: `name` typed over its name and Return pressed.
  void ReturnInNextDialog(const QString& name) {
    OnNextDialog<SaveAsDialog>([name](SaveAsDialog* dialog) {
      QLineEdit* field = dialog->Form().filename_lineedit;
      QTest::mouseClick(field, Qt::LeftButton);
      QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(field, name);
      QTest::keyClick(field, Qt::Key_Return);
      // A dialog that would not close ends here, so the test fails instead of waiting.
      if (dialog->isVisible()) dialog->reject();
    });
  }

  static void Press(MainWindow& w, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QApplication::setActiveWindow(&w);  // back from the last dialog
    QTest::keyClick(w.windowHandle(), key, modifiers);
    QApplication::processEvents();
  }

  // Each step must end well before Qt's lock gives up on a fresh lock (30 s), and far past
  // what a step takes on a busy machine.
  static int Bound() { return std::min(testtime::Ms(20000), 25000); }

  QByteArray stored_;
  QString outside_;
};

class PreferencesLock : public PreferencesLockFixture, public ::testing::WithParamInterface<LockCase> {};

TEST_P(PreferencesLock, SavesAndTheExitEndAndTheUserIsToldOnce) {
  PlantLock(GetParam().lock);
  const mode_t planted = TypeOf(lock());
  MainWindow& w = MakeTextedWindow();
  w.file_dialogs_ = FileDialogsFor(&w, manager_.get());
  auto job = ShowJob(w, {{40, 1.0, 0.9f}, {44, 2.0, 0.9f}});
  emit manager_->FinishedJob(job);  // processing over: the file commands work
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testtime::Ms(5000)));
  job->SetHasUnsavedChanges(true, false);
  CloseBoxesAsTheyCome();

  const QString first = root_.filePath(QStringLiteral("first.pvxd"));
  const QString second = root_.filePath(QStringLiteral("second.pvxd"));
  {
    HoldRelease release(lock(), Bound());
    ReturnInNextDialog(first);
    Press(w, Qt::Key_S, Qt::ControlModifier);  // no project yet: the dialog
    EXPECT_FALSE(release.Waited()) << "Ctrl+S waited on the lock";
  }
  EXPECT_EQ(ReadAll(first), QByteArray("pvxd"));
  EXPECT_FALSE(job->has_unsaved_changes);
  EXPECT_EQ(box_texts_.size(), 1);
  if (!box_texts_.isEmpty()) {
    EXPECT_TRUE(box_texts_[0].contains(QDir::toNativeSeparators(lock()))) << box_texts_[0].toStdString();
  }
  // Each step meets the lock as planted, also where a wait had to be ended by taking it away.
  if (TypeOf(lock()) != planted) PlantLock(GetParam().lock);

  {
    HoldRelease release(lock(), Bound());
    ReturnInNextDialog(second);
    Press(w, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(release.Waited()) << "Save As waited on the lock";
  }
  EXPECT_EQ(ReadAll(second), QByteArray("pvxd"));
  EXPECT_EQ(box_texts_.size(), 1) << "said once";
  if (TypeOf(lock()) != planted) PlantLock(GetParam().lock);

  {
    // File > Exit as the program runs it: the window closes, the loop's end uploads the usage
    // log, and the window is deleted, writing the preferences one last time.
    HoldRelease release(lock(), Bound());
    QTimer::singleShot(0, &w, [&w] { w.Form()->action_quit->trigger(); });
    QTimer guard;  // a quit that never comes fails the test instead of holding it
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(Bound());
    EXPECT_EQ(QCoreApplication::exec(), 0);
    guard.stop();
    EXPECT_FALSE(w.isVisible());
    manager_->UploadUsageLogBeforeExit();
    window_.reset();
    boxes_timer_.stop();
    EXPECT_FALSE(release.Waited()) << "the exit waited on the lock";
  }
  EXPECT_EQ(box_texts_.size(), 1) << "said once";
  EXPECT_EQ(LogTexts().filter(QStringLiteral("Preferences not saved")).size(), 3);
  EXPECT_TRUE(ReadAll(preferences()) == stored_) << "the preferences were written";
  EXPECT_EQ(TypeOf(lock()), planted);
  EXPECT_EQ(ReadAll(outside_), QByteArray("OUTSIDE"));
}

INSTANTIATE_TEST_SUITE_P(Locks, PreferencesLock, ::testing::ValuesIn(kLocks),
                         [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

// What stands in the way: the lock, or the preferences' file itself (a named pipe, a folder or
// a link into a folder that is not there cannot be written).
const struct NotSavedCase {
  const char* name;
  bool at_lock;
  Lock kind;
} kNotSaved[] = {
    {"LockANamedPipe", true, Lock::kPipe},
    {"LockAFolder", true, Lock::kFolder},
    {"LockALinkToNowhere", true, Lock::kDanglingLink},
    {"FileANamedPipe", false, Lock::kPipe},
    {"FileAFolder", false, Lock::kFolder},
    {"FileALinkToNowhere", false, Lock::kDanglingLink},
};

void PrintTo(const NotSavedCase& c, std::ostream* out) { *out << c.name; }

class PreferencesNotSaved : public PreferencesLockFixture,
                            public ::testing::WithParamInterface<NotSavedCase> {
 protected:
  void TearDown() override {
    if (TypeOf(preferences()) == S_IFDIR) QDir().rmdir(preferences());
    ::unlink(QFile::encodeName(preferences()).constData());
    PreferencesLockFixture::TearDown();
  }

  // What stands in the way, at its name.
  QString Plant(const NotSavedCase& c) {
    const QString name = c.at_lock ? lock() : preferences();
    if (!c.at_lock) {
      EXPECT_TRUE(QFile::remove(name));
    }
    PlantAt(name, c.kind);
    return name;
  }
};

// Ctrl+S on a project that has its file writes no preferences, so the exit's write is the
// first to fail: the user is told, once, while the window still shows (the box comes before
// the exit's upload), the log says why, and what stands in the way stays as it was.
TEST_P(PreferencesNotSaved, ASaveThenExitIsToldOnceWhileTheWindowShows) {
  const QString planted = Plant(GetParam());
  const mode_t type = TypeOf(planted);
  MainWindow& w = MakeTextedWindow();
  w.file_dialogs_ = FileDialogsFor(&w, manager_.get());
  auto job = ShowJob(w, {{40, 1.0, 0.9f}, {44, 2.0, 0.9f}});
  emit manager_->FinishedJob(job);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testtime::Ms(5000)));
  const QString project = root_.filePath(QStringLiteral("kept.pvxd"));
  {
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
  }
  job->output_paths[TranscriptionJob::kSlotProject] = project;
  job->SetHasUnsavedChanges(true, false);
  CloseBoxesAsTheyCome();

  {
    HoldRelease release(planted, Bound());
    Press(w, Qt::Key_S, Qt::ControlModifier);  // straight into the project's file
    EXPECT_FALSE(release.Waited()) << "Ctrl+S waited";
  }
  EXPECT_EQ(ReadAll(project), QByteArray("pvxd"));
  EXPECT_FALSE(job->has_unsaved_changes);

  {
    HoldRelease release(planted, Bound());
    QTimer::singleShot(0, &w, [&w] { w.Form()->action_quit->trigger(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(Bound());
    EXPECT_EQ(QCoreApplication::exec(), 0);
    guard.stop();
    manager_->UploadUsageLogBeforeExit();
    window_.reset();
    boxes_timer_.stop();
    EXPECT_FALSE(release.Waited()) << "the exit waited";
  }
  ASSERT_EQ(box_texts_.size(), 1) << "told once";
  EXPECT_TRUE(box_texts_[0].contains(QDir::toNativeSeparators(planted))) << box_texts_[0].toStdString();
  const QStringList log = LogTexts();
  const int told = log.indexOf(QRegularExpression(QStringLiteral("^Message: .*") +
                                                  QRegularExpression::escape(QDir::toNativeSeparators(planted))));
  const int exiting = log.indexOf(QStringLiteral("Exiting"));
  EXPECT_GE(told, 0);
  EXPECT_LT(told, exiting) << "told after the window had gone";
  EXPECT_EQ(log.filter(QStringLiteral("Preferences not saved")).size(), 1) << log.join('\n').toStdString();
  EXPECT_EQ(TypeOf(planted), type);
}

INSTANTIATE_TEST_SUITE_P(InTheWay, PreferencesNotSaved, ::testing::ValuesIn(kNotSaved),
                         [](const ::testing::TestParamInfo<NotSavedCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
