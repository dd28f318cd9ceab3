// The real program's font cache under a limit on open files. A font scan short of descriptors
// writes a font folder's cache as empty, and every later process then takes that folder to
// hold no fonts; a run as root may write the system's cache, which no test may change.
#include "HostileFilesFixture.h"
#include "app/start/OpenFileLimit.h"

using namespace hostilefiles;

// In a mount namespace of the run's own, where root may write, an empty folder of the test's
// stands in for the system's font cache: a fontconfig that reads the system's configuration
// would write its caches there. At the fewest open files a run comes through with, the run
// writes its font caches in its home alone.
TEST_F(HostileFiles, AtTheFewestOpenFilesTheRunWritesNoFontCacheOfTheSystems) {
  const QString system_cache = "/var/cache/fontconfig";
  if (!QFileInfo(system_cache).isDir()) GTEST_SKIP() << "no system font cache folder here";
  const QString stand_in = root_.path() + "/system-font-cache";
  ASSERT_TRUE(QDir().mkpath(stand_in));
  const std::vector<std::string> over_system_cache = {
      "/usr/bin/unshare", "--user", "--map-root-user", "--mount", "/bin/sh", "-c",
      "mount --bind \"$1\" \"$2\" || exit 90; shift 2; exec \"$@\"",
      "sh", stand_in.toStdString(), system_cache.toStdString()};
  child_limits_ = {{RLIMIT_NOFILE, rlim_t(open_file_limit::LeastRunNeeds())}};
  const Outcome r = RunProgram({"-a", In("song.wav"), "-x", Out("f.xml"), "-z", "1"}, 0, kHangSeconds,
                               over_system_cache);
  if (r.exit_code == 90 || r.out.isEmpty()) GTEST_SKIP() << "no mount namespace of its own can be made here";
  ExpectOutcome(r, 0, "", "the fewest open files");
  EXPECT_TRUE(QFile::exists(Out("f.xml")));
  const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
  const QStringList in_system_cache = QDir(stand_in).entryList(all);
  EXPECT_TRUE(in_system_cache.isEmpty())
      << "written there: " << in_system_cache.join(' ').toStdString();
  const QDir home_cache(root_.path() + "/home/cache/fontconfig");
  EXPECT_FALSE(home_cache.entryList({"*.cache-*"}, QDir::Files).isEmpty())
      << "no font cache in the run's home";
}
