// The editor_demo developer tool answers its help and a mistyped option without a display,
// as on a build machine or over ssh, instead of aborting in the window's application.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

#include "common/TestPaths.h"
#include "common/TimeScale.h"

TEST(EditorDemoTool, AnswersHelpAndAWrongOptionWithoutADisplay) {
  struct Case {
    QStringList arguments;
    int exit_code;
    const char* output_holds;  // standard output for the help, standard error otherwise
  };
  const Case cases[] = {
      {{"--help"}, 0, "--screenshot <png>"},
      {{"-h"}, 0, "--screenshot <png>"},
      {{"--help-all"}, 0, "--screenshot <png>"},
      {{"--no-such-option"}, 2, "Unknown option 'no-such-option'."},
      {{"song.wav", "--size"}, 2, "Missing value after '--size'."},
  };
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(testpaths::BinaryDir() + "/bin/editor_demo", c.arguments);
    ASSERT_TRUE(tool.waitForStarted()) << "the tool is not built";
    ASSERT_TRUE(tool.waitForFinished(testtime::Ms(30000)));
    const QString out = QString::fromLocal8Bit(tool.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(tool.readAllStandardError());
    ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(tool.exitCode(), c.exit_code) << err.toStdString();
    EXPECT_TRUE((c.exit_code == 0 ? out : err).contains(c.output_holds))
        << "out: " << out.toStdString() << "\nerr: " << err.toStdString();
  }
}
