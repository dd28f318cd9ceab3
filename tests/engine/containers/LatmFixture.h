#pragma once
// What the LATM tests share: a tone as ffmpeg writes it in the form given, and the samples
// ffmpeg decodes from bytes, so a rewritten stream can be held against the one it came from.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <vector>

#include "tests/engine/AudioFixtures.h"

namespace latm_fixture {

using Bytes = std::vector<std::uint8_t>;

class LatmFixture : public ::testing::Test {
 protected:
  explicit LatmFixture(int seconds) : seconds_(seconds) {}
  void SetUp() override {
    if (!audiofixtures::HaveProgram("ffmpeg"))
      GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
    ASSERT_TRUE(dir_.isValid());
  }
  Bytes Make(const QString& name, const QStringList& arguments) {
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(audiofixtures::RunEncoder(
        "ffmpeg", QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                              QString("sine=f=440:d=%1").arg(seconds_)} +
                      arguments + QStringList{path}))
        << name.toStdString();
    return audiofixtures::ReadBytes(path);
  }
  // The samples ffmpeg decodes from the bytes, written as name and read with the options
  // given before and after the input.
  Bytes DecodedAs(const QString& name, const QStringList& before, const QStringList& after,
                  const Bytes& bytes) {
    const QString in = dir_.filePath(name);
    const QString out = dir_.filePath("out.raw");
    audiofixtures::WriteBytes(in, bytes);
    EXPECT_TRUE(audiofixtures::RunEncoder(
        "ffmpeg", QStringList{"-v", "error", "-y"} + before + QStringList{"-i", in} + after +
                      QStringList{"-f", "s16le", out}));
    return audiofixtures::ReadBytes(out);
  }
  QTemporaryDir dir_;

 private:
  int seconds_;
};

}  // namespace latm_fixture
