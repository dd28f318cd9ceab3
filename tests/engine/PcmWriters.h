#pragma once
// The AU, VOC and W64 files the sample-header tests read, as sox and ffmpeg write them from one
// stereo sweep, to a file or to a pipe (where no size can be written back).
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <vector>

#include "tests/engine/AudioFixtures.h"

namespace pcmwriters {

// A 16-bit stereo sweep of seconds at rate, the source every form is written from.
inline bool MakeSweep(const QString& path, int rate, double seconds) {
  return audiofixtures::RunEncoder(
      "sox", {"-n", "-r", QString::number(rate), "-c", "2", "-b", "16", path, "synth",
              QString::number(seconds), "sine", "300-900", "vol", "0.5"});
}

// The source written to path by sox or ffmpeg with the arguments given before the output.
inline std::vector<std::uint8_t> WrittenFrom(const QString& source, const QString& path,
                                             bool sox, bool piped, const QStringList& arguments,
                                             const char* name) {
  if (piped) {
    QProcess writer;
    writer.setStandardOutputFile(path);
    if (sox) {
      writer.start("sox", QStringList{source} + arguments + QStringList{"-"});
    } else {
      writer.start("ffmpeg",
                   QStringList{"-v", "error", "-i", source} + arguments + QStringList{"pipe:1"});
    }
    EXPECT_TRUE(writer.waitForFinished(60000) && writer.exitCode() == 0) << name;
    return audiofixtures::ReadBytes(path);
  }
  const bool made =
      sox ? audiofixtures::RunEncoder("sox", QStringList{source} + arguments + QStringList{path})
          : audiofixtures::RunEncoder(
                "ffmpeg", QStringList{"-v", "error", "-y", "-i", source} + arguments +
                              QStringList{path});
  EXPECT_TRUE(made) << name;
  return audiofixtures::ReadBytes(path);
}

// The tests' fixture: the sweep at rate for seconds made in a folder of the test's own, and
// each writer's form of it (a writer names its file, says sox or ffmpeg, piped or not, and
// the arguments before the output).
class SweepForms : public ::testing::Test {
 protected:
  SweepForms(int rate, double seconds) : rate_(rate), seconds_(seconds) {}
  void SetUp() override {
    if (!audiofixtures::HaveProgram("ffmpeg") || !audiofixtures::HaveProgram("sox"))
      GTEST_SKIP() << "ffmpeg or sox is not installed (scripts/install-deps.sh)";
    ASSERT_TRUE(dir_.isValid());
    source_ = dir_.filePath("source.wav");
    ASSERT_TRUE(MakeSweep(source_, rate_, seconds_));
  }
  template <class Writer>
  std::vector<std::uint8_t> Make(const Writer& w) {
    return WrittenFrom(source_, dir_.filePath(w.name), w.sox, w.piped, w.arguments, w.name);
  }
  QTemporaryDir dir_;
  QString source_;

 private:
  int rate_;
  double seconds_;
};

}  // namespace pcmwriters
