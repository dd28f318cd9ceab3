// How long the GUI thread stops answering while the web-service client waits on a big
// exchange, against the tests' local stand-in service: the longest gap between two ticks of
// a 1 ms timer on the GUI thread (a frame waits at most that long). Also how long the usage
// log's upload at exit takes when the service answers with a reason phrase of megabytes.
//   bench_service_stall [reply bytes] [dump megabytes] [reason bytes]
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "app/chores/ServiceText.h"
#include "app/manager/JobManager.h"
#include "app/start/QueuedTypes.h"
#include "model/tables/AppVersion.h"
#include "net/ServerAPI.h"
#include "net/messages/RequestRecords.h"
#include "tools/common/Usage.h"

namespace {

const char kKey[] = "2b7e151628aed2a6abf7158809cf4f3c";

// The longest gap between two ticks of a 1 ms timer while work runs, in ms.
qint64 LongestStallMs(const std::function<void()>& work) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0, longest = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  tick.start(1);
  last = clock.elapsed();
  work();
  longest = std::max(longest, clock.elapsed() - last);
  return longest;
}

// Says Ok to every message box, as a user would.
void AnswerBoxes(QTimer& timer) {
  QObject::connect(&timer, &QTimer::timeout, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box && box->button(QMessageBox::Ok)) box->button(QMessageBox::Ok)->click();
  });
  timer.start(20);
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForUsage(argc, argv, false)) {
    return PrintUsage(
        "usage: bench_service_stall [reply bytes=15000000] [dump megabytes=100]\n"
        "                           [reason bytes=20000000]\n"
        "Times the GUI thread's longest stall while the web-service client waits on big\n"
        "exchanges with the tests' local stand-in service, and the usage log's upload at\n"
        "exit. Offscreen.\n");
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("HOME", home.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
  QApplication app(argc, argv);
  RegisterQueuedTypes();
  QCoreApplication::setApplicationVersion(VersionString());
  QCoreApplication::setApplicationName(QStringLiteral("Partivox"));
  const int reply_bytes = argc > 1 ? QString(argv[1]).toInt() : 15000000;
  const int dump_mb = argc > 2 ? QString(argv[2]).toInt() : 100;
  const int reason_bytes = argc > 3 ? QString(argv[3]).toInt() : 20000000;

  QProcess service;
  service.start(QStringLiteral("python3"), {QStringLiteral(PX_FAKE_SERVICE), QStringLiteral("--key"),
                                            QLatin1String(kKey), QStringLiteral("--record"),
                                            QStringLiteral("/dev/null")});
  if (!service.waitForReadyRead(20000)) {
    std::fprintf(stderr, "the stand-in service did not start\n");
    return 1;
  }
  const QByteArray port = service.readLine().trimmed().mid(5);
  const QString settings = home.path() + "/service.ini";
  auto use_service = [&](const QString& mode) {
    QFile file(settings);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("[service]\nurl=http://127.0.0.1:" + port + "/" + mode.toLatin1() + "/\nmessage_key=" + kKey + "\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  };
  qputenv("PARTIVOX_SERVICE_SETTINGS", settings.toLocal8Bit());

  for (const int bytes : {100, reply_bytes}) {
    use_service(QStringLiteral("message-%1").arg(bytes));
    ServerAPI api(nullptr, nullptr);
    api.SetKeepEventsRunning(true);
    std::string message;
    bool answered = false;
    // Read, then cut for its box, as the window does.
    const qint64 stall = LongestStallMs([&] {
      answered = api.CheckForUpdates(false, &message, nullptr, nullptr);
      message = BoundedServiceText(message, "(cut)");
    });
    std::printf("update check, message of %d bytes: answered=%d, longest GUI stall %lld ms\n", bytes,
                answered ? 1 : 0, static_cast<long long>(stall));
  }

  {
    use_service(QStringLiteral("ok"));
    JobManager manager(false, QCoreApplication::applicationDirPath());
    const QString dump = QDir(manager.app_paths_.data_path).filePath(QStringLiteral("1-2-3.dmp"));
    {
      QFile file(dump);
      file.open(QIODevice::WriteOnly);
      const QByteArray megabyte(1 << 20, 'd');
      for (int i = 0; i < dump_mb; ++i) file.write(megabyte);
    }
    QTimer answerer;
    AnswerBoxes(answerer);
    manager.CheckCrashDumps();
    const qint64 stall = LongestStallMs([&] { manager.SendConsentedCrashReports(); });
    std::printf("crash report of %d MB: sent=%d, longest GUI stall %lld ms\n", dump_mb,
                QFile::exists(dump) ? 0 : 1, static_cast<long long>(stall));
    manager.Shutdown(nullptr);
  }

  {
    use_service(QStringLiteral("reason-%1").arg(reason_bytes));
    ServerAPI api(nullptr, nullptr);
    api.SetKeepEventsRunning(true);
    std::vector<uint8_t> reply;
    QElapsedTimer clock;
    clock.start();
    api.Send(std::vector<uint8_t>(100, 1), "px/r", false, reply, ServerAPI::kExitUploadSeconds);
    std::printf("exit upload (bound %.0f s), reason phrase of %d bytes: ended after %lld ms\n",
                ServerAPI::kExitUploadSeconds, reason_bytes, static_cast<long long>(clock.elapsed()));
  }
  service.kill();
  service.waitForFinished();
  return 0;
}
