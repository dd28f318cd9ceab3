// Qt's file dialogs write their state into Qt's own settings as they close, through a lock
// that waits for good on a name that is no plain file. Under a QtSettingsCopy they write a
// copy, and Store brings what they changed to the user's file without waiting on its lock.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSettings>
#include <QSysInfo>
#include <sys/stat.h>
#include <unistd.h>

#include "common/FileBytes.h"
#include "common/HoldRelease.h"
#include "common/TestHome.h"
#include "common/TimeScale.h"
#include "model/settings/QtSettingsCopy.h"

namespace {

// A save held by the planted name is let go after this: far past a save's time on a busy
// machine, and short of the 30 s after which Qt's lock takes a fresh lock for a stale one.
const int kReleaseMs = std::min(testtime::Ms(20000), 25000);

using testfiles::ReadAll;
using testfiles::TypeOf;

class QtSettingsCopyTest : public ::testing::Test {
 protected:
  QString UserFile() const { return home_.Path() + QStringLiteral("/config/QtProject.conf"); }
  QString Lock() const { return UserFile() + QStringLiteral(".lock"); }

  void WriteUserFile(const QByteArray& text) {
    QFile file(UserFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  }
  void WriteLockFile(qint64 pid, const QString& host, const QDateTime& time) {
    QFile file(Lock());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(pid) + "\npartivox\n" + host.toUtf8() + "\n");
    file.close();
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
  }
  static void Remove(const QString& path) {
    if (TypeOf(path) == S_IFDIR) QDir().rmdir(path);
    ::unlink(QFile::encodeName(path).constData());
  }

  TestHome home_;
};

// A file dialog of Qt's own closes beside a lock or a file that Qt's writer would wait on:
// nothing waits, and the user's file and what stands at the name stay as they were. A lock
// that is what it seems, held by nobody, is taken and the dialog's state is written.
TEST_F(QtSettingsCopyTest, ADialogClosesAndItsStateIsStoredWithoutWaitingOnTheLock) {
  enum class Plant { kNothing, kEndedRun, kPipe, kFolder, kDanglingLink, kFreshLink, kOtherMachine,
                     kFilePipe, kFileFolder };
  const struct {
    const char* name;
    Plant plant;
    SettingsWrite stored;
  } cases[] = {
      {"no lock", Plant::kNothing, SettingsWrite::kWritten},
      {"the lock of a run that has ended", Plant::kEndedRun, SettingsWrite::kWritten},
      {"a named pipe at the lock", Plant::kPipe, SettingsWrite::kLockInTheWay},
      {"a folder at the lock", Plant::kFolder, SettingsWrite::kLockInTheWay},
      {"a link to nowhere at the lock", Plant::kDanglingLink, SettingsWrite::kLockInTheWay},
      {"a link to a fresh file at the lock", Plant::kFreshLink, SettingsWrite::kLockInTheWay},
      {"a fresh lock of a run on another machine", Plant::kOtherMachine, SettingsWrite::kLockInTheWay},
      {"a named pipe in place of the file", Plant::kFilePipe, SettingsWrite::kFailed},
      {"a folder in place of the file", Plant::kFileFolder, SettingsWrite::kFailed},
  };
  const QString outside = home_.Path() + QStringLiteral("/outside.txt");
  const QByteArray before = "[FileDialog]\nlastVisited=file:///before\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      QFile file(outside);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write("OUTSIDE");
    }
    const bool at_file = c.plant == Plant::kFilePipe || c.plant == Plant::kFileFolder;
    if (at_file) {
      Remove(UserFile());
    } else {
      WriteUserFile(before);
    }
    const QString planted = at_file ? UserFile() : Lock();
    const QByteArray native = QFile::encodeName(planted);
    switch (c.plant) {
      case Plant::kNothing:
        break;
      case Plant::kEndedRun: {
        // A process id no running process has: Qt tells such a lock for one left behind.
        WriteLockFile(0x3fffffff, QSysInfo::machineHostName(), QDateTime::currentDateTime());
        break;
      }
      case Plant::kPipe:
      case Plant::kFilePipe:
        ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
        break;
      case Plant::kFolder:
      case Plant::kFileFolder:
        ASSERT_TRUE(QDir().mkdir(planted));
        break;
      case Plant::kDanglingLink:
        ASSERT_TRUE(QFile::link(home_.Path() + QStringLiteral("/nothing-here"), planted));
        break;
      case Plant::kFreshLink:
        ASSERT_TRUE(QFile::link(outside, planted));
        break;
      case Plant::kOtherMachine:
        // Qt waits until such a lock is half a minute old, whoever holds it.
        WriteLockFile(::getpid(), QStringLiteral("elsewhere.example"), QDateTime::currentDateTime());
        break;
    }
    const mode_t type = TypeOf(planted);

    SettingsWrite stored;
    {
      HoldRelease release(planted, kReleaseMs);
      QtSettingsCopy copy;
      {
        QFileDialog dialog(nullptr, QString(), home_.Path());
        dialog.reject();
      }  // Qt's dialog writes its state as it goes
      stored = copy.Store();
      EXPECT_FALSE(release.Waited()) << "the dialog or the store waited";
    }
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(ReadAll(outside), QByteArray("OUTSIDE"));
    if (c.stored == SettingsWrite::kWritten) {
      QSettings user(UserFile(), QSettings::IniFormat);
      EXPECT_EQ(user.value("FileDialog/qtVersion").toString(), QStringLiteral(QT_VERSION_STR));
      EXPECT_EQ(TypeOf(Lock()), mode_t(0)) << "the lock is let go";
    } else {
      EXPECT_EQ(TypeOf(planted), type);
      if (!at_file) {
        EXPECT_EQ(ReadAll(UserFile()), before);
      }
    }
    Remove(planted);
    Remove(Lock());
  }
}

// Qt reads the user's values from the copy; only what changed goes back, so a value another
// run stored meanwhile stays unless this one set it anew. Afterwards Qt's settings are the
// user's folder's again.
TEST_F(QtSettingsCopyTest, OnlyWhatChangedGoesBack) {
  WriteUserFile("[FileDialog]\nlastVisited=file:///first\nviewMode=Detail\nsidebarWidth=90\n");
  {
    QtSettingsCopy copy;
    {
      QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
      EXPECT_NE(qt.fileName(), UserFile());
      EXPECT_EQ(qt.value("FileDialog/lastVisited").toString(), QStringLiteral("file:///first"));
    }
    // Another run stores its own choices in the meantime.
    WriteUserFile("[FileDialog]\nlastVisited=file:///other\nviewMode=List\nsidebarWidth=90\nhistory=a\n");
    {
      QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
      qt.setValue("FileDialog/lastVisited", QStringLiteral("file:///mine"));
      qt.setValue("FileDialog/viewMode", QStringLiteral("Detail"));  // as it was: not a change
      qt.setValue("FileDialog/sidebarWidth", 120);
    }
    EXPECT_EQ(copy.Store(), SettingsWrite::kWritten);
    QSettings user(UserFile(), QSettings::IniFormat);
    EXPECT_EQ(user.value("FileDialog/lastVisited").toString(), QStringLiteral("file:///mine"));
    EXPECT_EQ(user.value("FileDialog/sidebarWidth").toInt(), 120);
    EXPECT_EQ(user.value("FileDialog/viewMode").toString(), QStringLiteral("List"));
    EXPECT_EQ(user.value("FileDialog/history").toString(), QStringLiteral("a"));

    // Nothing new: the file is not written again.
    WriteUserFile("[FileDialog]\nlastVisited=file:///third\n");
    EXPECT_EQ(copy.Store(), SettingsWrite::kWritten);
    EXPECT_EQ(ReadAll(UserFile()), QByteArray("[FileDialog]\nlastVisited=file:///third\n"));
  }
  EXPECT_EQ(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName(), UserFile());
}

}  // namespace
