// The stand-in service ends with the test that started it, however that test ends: a parent
// that aborts, and so never stops it, leaves no service running.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include "common/TestPaths.h"
#include "common/TimeScale.h"

namespace {

bool Alive(qint64 pid) {
  // A zombie is gone for this purpose: it runs nothing and holds no port.
  QFile status(QString("/proc/%1/stat").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = status.readAll();
  const int close = line.lastIndexOf(')');
  return close > 0 && line.mid(close + 2, 1) != "Z";
}

}  // namespace

TEST(FakeService, EndsWhenTheTestThatStartedItAborts) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A parent of its own that starts the service with a pipe for its input, as the tests do,
  // says the service's process id, and then aborts without a word to it.
  const QString parent_script =
      "import subprocess, sys, os\n"
      "service = subprocess.Popen([sys.executable, sys.argv[1], '--key', '00' * 16,\n"
      "                            '--record', sys.argv[2]], stdin=subprocess.PIPE,\n"
      "                           stdout=subprocess.PIPE)\n"
      "port = service.stdout.readline()\n"
      "print(service.pid, flush=True)\n"
      "os.abort()\n";
  QProcess parent;
  parent.start("python3", {"-c", parent_script,
                           testpaths::SourceDir() + "/tests/net/service/fake_service.py",
                           dir.filePath("requests.txt")});
  ASSERT_TRUE(parent.waitForFinished(testtime::Ms(20000)));
  EXPECT_EQ(parent.exitStatus(), QProcess::CrashExit);
  bool number = false;
  const qint64 pid = parent.readAllStandardOutput().trimmed().toLongLong(&number);
  ASSERT_TRUE(number && pid > 0);
  QElapsedTimer clock;
  clock.start();
  while (Alive(pid) && clock.elapsed() < testtime::Ms(10000)) QThread::msleep(20);
  const bool left = Alive(pid);
  if (left) ::kill(pid_t(pid), SIGKILL);
  EXPECT_FALSE(left) << "the service outlived the test that started it";
}
