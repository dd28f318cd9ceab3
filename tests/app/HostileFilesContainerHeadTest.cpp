// Containers the platform decoder reads, their heads written over and their bodies whole,
// through the real program: told as damage, not as a format not read.
#include <algorithm>
#include <random>

#include "HostileFilesEncoders.h"

using namespace hostilefiles_encoders;

// Zeros over the head of a container the platform decoder reads, its body left whole: the
// file is damaged, not of a format not read. Bytes that are no such container keep the words
// for a format not read.
TEST_F(HostileFiles, AContainerWhoseHeadIsWrittenOverIsToldAsDamage) {
  constexpr char kHeadDamaged[] =
      "The file is damaged at its beginning: none of its audio can be read.";
  const auto made = [this](const QString& name, const QStringList& codec) {
    const QStringList tone = {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=12"};
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", tone + codec + QStringList{In(name)});
    EXPECT_TRUE(ffmpeg.waitForStarted(kToolBoundMs))
        << "ffmpeg is not installed (scripts/install-deps.sh)";
    EXPECT_TRUE(ffmpeg.waitForFinished(kToolBoundMs) && ffmpeg.exitCode() == 0)
        << name.toStdString();
    return ReadFile(In(name));
  };
  const auto head_zeroed = [](std::vector<char> bytes) {
    std::fill_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 1024), '\0');
    return bytes;
  };
  std::vector<char> noise(65536);
  std::mt19937 random(11);
  for (char& byte : noise) byte = char(random());
  struct Case {
    const char* name;
    std::vector<char> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"m4a.m4a", head_zeroed(made("song.m4a", {"-c:a", "aac"})), kHeadDamaged},
      {"wma.wma", head_zeroed(made("song.wma", {"-c:a", "wmav2"})), kHeadDamaged},
      {"mka.mka", head_zeroed(made("song.mka", {"-c:a", "libopus"})), kHeadDamaged},
      {"noise.wma", noise, kUnsupported},
      {"noise.m4a", noise, kUnsupported},
  };
  for (const Case& c : cases) {
    const QString path = In(QString("head zeroed ") + c.name);
    ASSERT_TRUE(WriteFile(path, c.bytes));
    ExpectOutcome(RunProgram({"-a", path, "-l"}), 1, c.reason, c.name);
  }
}
