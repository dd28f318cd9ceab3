// The updater window against a fake update tool made by each test: the form it shows, the
// tool's output (carriage returns, standard error, the last line), its one argument, its
// end whatever the exit code, a missing tool, a close while the tool runs, and what may be
// started again afterwards.
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <signal.h>

#include "../driving/ModalDriver.h"
#include "common/TimeScale.h"
#include "dialogs/forms/TextDisplayForm.h"
#include "dialogs/updater/AppImageUpdater.h"
#include "dialogs/updater/UpdateRestart.h"

namespace {

class AppImageUpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    had_app_image_ = qEnvironmentVariableIsSet("APPIMAGE");
    old_app_image_ = qgetenv("APPIMAGE");
    image_ = dir_.filePath("My Music Apps/partivox.AppImage");
    QDir().mkpath(dir_.filePath("My Music Apps"));
    WriteExecutable(image_, "#!/bin/sh\nexit 0\n");
    qputenv("APPIMAGE", image_.toUtf8());
  }
  void TearDown() override {
    if (had_app_image_)
      qputenv("APPIMAGE", old_app_image_);
    else
      qunsetenv("APPIMAGE");
  }
  static void WriteExecutable(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
  }
  // The fake tool: a shell script, started by the window directly (never through a shell).
  void MakeTool(const QByteArray& body) {
    WriteExecutable(dir_.filePath(AppImageUpdater::kToolName), "#!/bin/sh\n" + body);
  }
  QString Label(AppImageUpdater& window) { return window.Form()->label->text(); }

  QTemporaryDir dir_;
  QString image_;
  bool had_app_image_ = false;
  QByteArray old_app_image_;
};

TEST_F(AppImageUpdaterTest, TheFormIsAScrollingLabelUnderTheTitleDialog) {
  MakeTool("exit 0\n");
  AppImageUpdater window(dir_.path(), nullptr);
  EXPECT_EQ(window.objectName(), "TextDisplay");
  EXPECT_EQ(window.size(), QSize(794, 324));
  EXPECT_EQ(window.windowTitle(), "Dialog");
  EXPECT_EQ(Label(window), QString());
  EXPECT_TRUE(window.Form()->scrollArea->widgetResizable());
  EXPECT_EQ(window.Form()->label->parentWidget(), window.Form()->scrollAreaWidgetContents);
}

TEST_F(AppImageUpdaterTest, ShowsAllOutputWithCarriageReturnsAsLinesAndClosesAtTheEnd) {
  MakeTool(
      "printf 'Checking for updates\\n'\n"
      "printf ' 10%%\\r 50%%\\r100%%\\r\\n'\n"
      "printf 'on stderr\\n' >&2\n"
      "printf 'caf\\303\\251 '\n"
      "sleep 0.2\n"
      "printf '\\nUpdate done'\n"
      "exit 0\n");
  AppImageUpdater window(dir_.path(), nullptr);
  ASSERT_TRUE(window.End().started);
  QElapsedTimer clock;
  clock.start();
  // No step: the window must close by itself when the tool ends.
  EXPECT_EQ(window.exec(), QDialog::Rejected);
  EXPECT_LT(clock.elapsed(), testtime::Ms(10000));
  EXPECT_EQ(Label(window), QString::fromUtf8("Checking for updates\n 10%\n 50%\n100%\n\non stderr\ncaf\xc3\xa9 \nUpdate done"));
  EXPECT_TRUE(UpdateSucceeded(window.End()));
  EXPECT_EQ(RestartProgram(window.End(), window.AppImagePath()), image_);
}

// Output that looks like markup is shown as the characters it is: a rendered label would be
// only as wide as the words between the tags.
TEST_F(AppImageUpdaterTest, OutputThatLooksLikeMarkupIsShownAsItIs) {
  const QString markup = QStringLiteral("<b>Done</b><img src=\"file:///etc/hostname\"><a href=\"file:///etc/passwd\">x</a>");
  MakeTool("printf '%s' '" + markup.toUtf8() + "'\nexit 0\n");
  AppImageUpdater window(dir_.path(), nullptr);
  ASSERT_TRUE(window.End().started);
  window.exec();
  QLabel* label = window.Form()->label;
  ASSERT_EQ(Label(window), markup);
  EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(markup));
}

TEST_F(AppImageUpdaterTest, AGrowingOutputKeepsTheViewAtItsEnd) {
  // The tool holds the second half until the test has seen the first and lets it go on.
  const QByteArray go_on = dir_.filePath("go on").toUtf8();
  MakeTool(
      "i=0; while [ $i -lt 100 ]; do echo \"line $i\"; i=$((i+1)); done\n"
      "while [ ! -e '" + go_on + "' ]; do sleep 0.02; done\n"
      "i=100; while [ $i -lt 200 ]; do echo \"line $i\"; i=$((i+1)); done\n"
      // The wait is the tool itself, so the window's kill at its end leaves nothing running.
      "exec sleep 60\n");
  AppImageUpdater window(dir_.path(), nullptr);
  QScrollBar* bar = window.Form()->scrollArea->verticalScrollBar();
  modal::Run(window, [&] {
    for (const char* last : {"line 99\n", "line 199\n"}) {
      // The label takes the text first; the scroll area lays it out and follows it after.
      const bool followed = QTest::qWaitFor(
          [&] { return Label(window).endsWith(last) && bar->maximum() > 0 && bar->value() == bar->maximum(); },
          testtime::Ms(30000));
      EXPECT_TRUE(followed) << last;
      EXPECT_TRUE(Label(window).endsWith(last));
      EXPECT_GT(bar->maximum(), 0);
      EXPECT_EQ(bar->value(), bar->maximum()) << last;
      QFile(QString::fromUtf8(go_on)).open(QIODevice::WriteOnly);
    }
  });
}

TEST_F(AppImageUpdaterTest, TheImagePathReachesTheToolWholeAsItsOneArgument) {
  const QString args_file = dir_.filePath("args.txt");
  MakeTool("printf '%s|%s' \"$#\" \"$1\" > '" + args_file.toUtf8() + "'\n");
  struct Case {
    const char* what;
    bool set;
    QByteArray value;
    QString expected;
  } cases[] = {
      {"a path with spaces", true, image_.toUtf8(), "1|" + image_},
      {"a path with shell characters", true, "/tmp/$(touch x); rm -rf ~ `id`.AppImage",
       "1|/tmp/$(touch x); rm -rf ~ `id`.AppImage"},
      {"not set", false, {}, "1|"},
      {"set to nothing", true, "", "1|"},
  };
  for (const Case& c : cases) {
    if (c.set)
      qputenv("APPIMAGE", c.value);
    else
      qunsetenv("APPIMAGE");
    QFile::remove(args_file);
    {
      AppImageUpdater window(dir_.path(), nullptr);
      window.exec();
      EXPECT_EQ(window.AppImagePath(), QString::fromUtf8(c.value)) << c.what;
    }
    QFile file(args_file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.what;
    EXPECT_EQ(QString::fromUtf8(file.readAll()), c.expected) << c.what;
  }
}

// A failed update's error stays on screen until the user has read it and closes the window.
TEST_F(AppImageUpdaterTest, AFailedOrCrashedUpdateStaysReadableUntilClosedAndStartsNothing) {
  struct Case {
    const char* what;
    QByteArray body;
  } cases[] = {
      {"exit code 3", "echo 'Checking'\necho 'Error: signature check failed' >&2\nexit 3\n"},
      {"killed by a signal", "echo 'going down'\nkill -9 $$\n"},
  };
  for (const Case& c : cases) {
    MakeTool(c.body);
    AppImageUpdater window(dir_.path(), nullptr);
    const int result = modal::Run(window, [&] {
      ASSERT_TRUE(QTest::qWaitFor([&] { return window.End().finished; }, testtime::Ms(10000)));
      QTest::qWait(100);
      EXPECT_TRUE(window.isVisible()) << c.what;
      QTest::keyClick(&window, Qt::Key_Escape);
    });
    EXPECT_EQ(result, QDialog::Rejected) << c.what;
    EXPECT_FALSE(Label(window).isEmpty()) << c.what;
    EXPECT_EQ(window.Output(), Label(window)) << c.what;
    EXPECT_TRUE(window.End().finished) << c.what;
    EXPECT_FALSE(UpdateSucceeded(window.End())) << c.what;
    EXPECT_EQ(RestartProgram(window.End(), window.AppImagePath()), QString()) << c.what;
  }
}

TEST_F(AppImageUpdaterTest, AMissingToolEndsTheModalRunAtOnce) {
  AppImageUpdater window(dir_.path(), nullptr);
  EXPECT_FALSE(window.End().started);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(window.exec(), QDialog::Rejected);
  EXPECT_LT(clock.elapsed(), testtime::Ms(5000));
  EXPECT_EQ(Label(window), QString());
  EXPECT_EQ(RestartProgram(window.End(), window.AppImagePath()), QString());
}

TEST_F(AppImageUpdaterTest, ClosingWhileTheToolRunsKillsItWhenTheWindowGoes) {
  const QString pid_file = dir_.filePath("pid.txt");
  MakeTool("echo $$ > '" + pid_file.toUtf8() + "'\necho working\nexec sleep 30\n");
  qint64 pid = 0;
  {
    AppImageUpdater window(dir_.path(), nullptr);
    const int result = modal::Run(window, [&] {
      EXPECT_TRUE(QTest::qWaitFor([&] { return Label(window).contains("working"); }, testtime::Ms(5000)));
      QTest::keyClick(&window, Qt::Key_Escape);
      EXPECT_FALSE(window.isVisible());
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(window.End().finished);
    // The image was not brought up to date: nothing may be started from it.
    EXPECT_EQ(RestartProgram(window.End(), window.AppImagePath()), QString());
    QFile file(pid_file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    pid = file.readAll().trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), 0) << "the tool still runs while the window lives";
  }
  EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << "the window's end killed the tool";
}

TEST(UpdateRestart, OnlyAFinishedCheckedUpdateOfAnExecutableImageIsStarted) {
  QTemporaryDir dir;
  const QString image = dir.filePath("app.AppImage");
  QFile file(image);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString plain = dir.filePath("plain.AppImage");
  QFile(image).copy(plain);
  file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
  UpdateToolEnd ok{true, true, 0, QProcess::NormalExit};
  struct Case {
    const char* what;
    UpdateToolEnd end;
    QString app_image, expected;
  } cases[] = {
      {"success", ok, image, image},
      {"no image", ok, QString(), QString()},
      {"relative image", ok, QStringLiteral("app.AppImage"), QString()},
      {"image not executable", ok, plain, QString()},
      {"image missing", ok, dir.filePath("gone.AppImage"), QString()},
      {"image is a folder", ok, dir.path(), QString()},
      {"exit code 2", {true, true, 2, QProcess::NormalExit}, image, QString()},
      {"crashed", {true, true, 0, QProcess::CrashExit}, image, QString()},
      {"never started", {false, false, -1, QProcess::CrashExit}, image, QString()},
      {"closed while running", {true, false, -1, QProcess::CrashExit}, image, QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(RestartProgram(c.end, c.app_image), c.expected) << c.what;
}

}  // namespace
