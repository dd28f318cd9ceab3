// The program as a user runs it: help, version, wrong options, and the headless switch.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "common/TestPaths.h"

namespace {
struct Result {
  int exit_code;
  QString output;
};

Result RunProgram(const QStringList& args) {
  QTemporaryDir data;
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_HOME", data.path());
  env.remove("DISPLAY");
  env.remove("QT_QPA_PLATFORM");  // the program must manage without a display by itself
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(testpaths::BinaryDir() + "/bin/partivox", args);
  process.waitForFinished(60000);
  return {process.exitCode(), QString::fromUtf8(process.readAll())};
}
}  // namespace

TEST(Program, HelpVersionAndRejectedOptions) {
  const Result help = RunProgram({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.output.contains("Partivox command line"));
  EXPECT_LT(help.output.indexOf("--musicxml <musicXML full filename>"),
            help.output.indexOf("--threads <Number of threads to use>"));

  const Result version = RunProgram({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_TRUE(version.output.contains("Partivox 4.16.0"));

  EXPECT_NE(RunProgram({"--bogus"}).exit_code, 0);
  EXPECT_NE(RunProgram({"-a", "song.wav", "-x"}).exit_code, 0);  // value missing
  const Result range = RunProgram({"-a", "song.wav", "-j", "0"});
  EXPECT_EQ(range.exit_code, 0);
  EXPECT_TRUE(range.output.contains("must be between 1 and 88"));
  EXPECT_EQ(RunProgram({"-a"}).exit_code, 0);  // headless without a source ends at once
}
