// bench_window_pause [audio file] [--minutes N] [--switches K]: the longest pause of the
// window's event loop while a long song is processed in it, and then across each of K changes
// of the colour map by hand, as a key pressed then waits that long. The real window (built as
// the program builds it) opens offscreen, or on the display named, in a home of its own; a
// 10 ms timer on the GUI thread notes every gap between its ticks. Prints the longest gaps
// with the log lines written before and during each, so the step that held the loop can be
// named. Without a file the song is made: the demo recording repeated to N minutes (10).
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/manager/JobManager.h"
#include "app/start/AppRunner.h"
#include "desktop/MainWindowStart.h"
#include "dialogs/viewer/ViewerPdfRenderer.h"
#include "engine/audio/JobMemory.h"
#include "engine/nn/BlasLibrary.h"
#include "model/job/TranscriptionJob.h"
#include "tools/common/Usage.h"

namespace {

constexpr int kTickMs = 10;
// How long the window is watched after processing, and after each colour-map change.
constexpr int kSettleMs = 3000;
constexpr int kSwitchWatchMs = 4000;

struct Pause {
  qint64 start_ms = 0;  // wall clock, as the log's lines are stamped
  double length_ms = 0.0;
};

struct LogLine {
  qint64 ms = 0;
  QString text;
};

bool Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start(program, arguments);
  if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    std::fprintf(stderr, "%s failed\n", qPrintable(program));
    return false;
  }
  return true;
}

// The demo recording repeated to `minutes`, as FLAC in `folder`; empty when it failed.
QString MakeLongSong(const QString& folder, double minutes) {
  if (!Run(QStringLiteral("bash"), {QStringLiteral(PX_SOURCE_DIR "/tools/demo/make_demo.sh"), folder})) return {};
  const QString demo = folder + QStringLiteral("/demo.wav");
  const QString song = folder + QStringLiteral("/long_song.flac");
  // The demo is 22.7 s long: enough copies for the length, then cut to it.
  const int copies = static_cast<int>(minutes * 60.0 / 22.0) + 1;
  if (!Run(QStringLiteral("sox"), {demo, song, QStringLiteral("repeat"), QString::number(copies), QStringLiteral("trim"),
                                   QStringLiteral("0"), QString::number(minutes * 60.0)})) {
    return {};
  }
  return song;
}

std::vector<LogLine> ReadLog(const QString& run_log) {
  std::vector<LogLine> lines;
  for (const QString& encoded : run_log.split('\n', Qt::SkipEmptyParts)) {
    const QString plain = JobManager::DecodeLastLogLine(encoded);
    const int colon = plain.indexOf(QStringLiteral(": "));
    if (colon <= 0) continue;
    lines.push_back({plain.left(colon).toLongLong(), plain.mid(colon + 2)});
  }
  return lines;
}

// The last line before the pause began, and every line written during it.
void PrintLogAround(const Pause& pause, const std::vector<LogLine>& log) {
  const qint64 end_ms = pause.start_ms + static_cast<qint64>(pause.length_ms + 0.5);
  const LogLine* before = nullptr;
  for (const LogLine& line : log) {
    if (line.ms < pause.start_ms) before = &line;
  }
  if (before) std::printf("      before: %s\n", qPrintable(before->text));
  for (const LogLine& line : log) {
    if (line.ms >= pause.start_ms && line.ms <= end_ms) {
      std::printf("      +%4lld ms: %s\n", static_cast<long long>(line.ms - pause.start_ms), qPrintable(line.text));
    }
  }
}

// The pauses of one stretch of the run: the processing, or one colour-map change.
struct Stretch {
  QString name;
  std::vector<Pause> pauses;
};

// The watchdog and the end of the run, set up as the window starts.
struct Watch {
  std::shared_ptr<JobManager> manager;
  std::shared_ptr<TranscriptionJob> job;
  QObject* window = nullptr;
  std::vector<Stretch> stretches{{QStringLiteral("processing"), {}}};
  QElapsedTimer clock;
  QElapsedTimer wall;
  qint64 last_ns = -1;
  qint64 last_wall_ms = 0;
  QTimer ticker;
  bool finished = false;
  double processed_s = 0.0;
  int top = 5;
  int switches = 3;
  bool reported = false;
};

void Report(Watch& watch) {
  watch.reported = true;
  const std::vector<LogLine> log = ReadLog(watch.manager->RunLogForTesting());
  const qint64 first_ms = log.empty() ? 0 : log.front().ms;
  std::printf("%s: %.1f s of song processed in the window in %.1f s\n",
              qPrintable(QFileInfo(watch.job->input_filename).fileName()), watch.job->duration, watch.processed_s);
  for (Stretch& stretch : watch.stretches) {
    std::vector<Pause>& pauses = stretch.pauses;
    std::sort(pauses.begin(), pauses.end(), [](const Pause& a, const Pause& b) { return a.length_ms > b.length_ms; });
    std::printf("%s: %zu gaps over %d ms\n", qPrintable(stretch.name), pauses.size(), 2 * kTickMs);
    for (int i = 0; i < watch.top && i < static_cast<int>(pauses.size()); ++i) {
      std::printf("#%d  %7.1f ms, %.1f s into the run\n", i + 1, pauses[i].length_ms,
                  (pauses[i].start_ms - first_ms) / 1000.0);
      PrintLogAround(pauses[i], log);
    }
  }
  double longest_switch = 0.0;
  for (size_t i = 1; i < watch.stretches.size(); ++i) {
    const std::vector<Pause>& pauses = watch.stretches[i].pauses;
    if (!pauses.empty()) longest_switch = std::max(longest_switch, pauses.front().length_ms);
  }
  const std::vector<Pause>& processing = watch.stretches.front().pauses;
  std::printf("longest pause: %.1f ms\n", processing.empty() ? 0.0 : processing.front().length_ms);
  if (watch.stretches.size() > 1) std::printf("longest pause across a colour-map change: %.1f ms\n", longest_switch);
  std::fflush(stdout);
}

void EndRun(Watch& watch) {
  watch.ticker.stop();
  Report(watch);
  QCoreApplication::exit(0);
}

// The next map in the list (the one before at its end), chosen as a user does with the list
// focused: an arrow key. Each change is watched for a while, then the next comes; after the
// last the run ends.
void ChangeColorMap(Watch& watch, int left) {
  auto* maps = watch.window ? watch.window->findChild<QComboBox*>(QStringLiteral("color_map_comboBox")) : nullptr;
  if (left <= 0 || !maps || maps->count() < 2) {
    if (left > 0) std::fprintf(stderr, "the window has no colour-map list to change\n");
    EndRun(watch);
    return;
  }
  const int from = maps->currentIndex();
  const Qt::Key key = from < maps->count() - 1 ? Qt::Key_Down : Qt::Key_Up;
  watch.stretches.push_back({QStringLiteral("colour-map change %1").arg(watch.stretches.size()), {}});
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(maps, &press);
  QCoreApplication::sendEvent(maps, &release);
  watch.stretches.back().name += QStringLiteral(" (map %1 to %2)").arg(from).arg(maps->currentIndex());
  QTimer::singleShot(kSwitchWatchMs, watch.manager.get(), [&watch, left] { ChangeColorMap(watch, left - 1); });
}

Watch* watch_of_run = nullptr;

// The program's own window start, with the watchdog ticking from the moment the window is built.
std::unique_ptr<QObject> StartWatchedWindow(std::shared_ptr<JobManager> manager,
                                            std::shared_ptr<TranscriptionJob> job) {
  Watch& watch = *watch_of_run;
  watch.manager = manager;
  watch.job = job;
  watch.ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&watch.ticker, &QTimer::timeout, [&watch] {
    const qint64 now = watch.clock.nsecsElapsed();
    if (watch.last_ns >= 0) {
      // The whole gap between two ticks: a key pressed just after the first waits that long.
      const double gap = (now - watch.last_ns) / 1e6;
      if (gap > 2 * kTickMs) watch.stretches.back().pauses.push_back({watch.last_wall_ms, gap});
    }
    watch.last_ns = now;
    watch.last_wall_ms = QDateTime::currentMSecsSinceEpoch();
  });
  QObject::connect(manager.get(), &JobManager::FinishedJob, manager.get(), [&watch](std::shared_ptr<TranscriptionJob> done) {
    if (done != watch.job || watch.finished) return;
    watch.finished = true;
    watch.processed_s = watch.wall.elapsed() / 1000.0;
    // A little longer: what the window does with the finished job counts too. Then the
    // colour-map changes, and the run ends without the close's question about the unsaved
    // transcription.
    QTimer::singleShot(kSettleMs, watch.manager.get(), [&watch] { ChangeColorMap(watch, watch.switches); });
  });
  QObject::connect(manager.get(), &JobManager::CancelledJob, manager.get(), [&watch](std::shared_ptr<TranscriptionJob> done) {
    if (done == watch.job && !watch.finished) QCoreApplication::exit(2);
  });
  watch.clock.start();
  watch.wall.start();
  watch.ticker.start(kTickMs);
  std::unique_ptr<QObject> window = StartMainWindow(std::move(manager), std::move(job));
  watch.window = window.get();
  return window;
}

// The fixed preferences of the run's home: the built-in viewer, which does not open after
// processing, and nothing sent to the service.
void WritePreferences(const QString& data_home) {
  QSettings file(data_home + QStringLiteral("/Partivox/Preferences.ini"), QSettings::IniFormat);
  file.setValue(QStringLiteral("use_internal_viewer"), true);
  file.setValue(QStringLiteral("use_local_browser"), false);
  file.setValue(QStringLiteral("external_viewer_path"), data_home + QStringLiteral("/no-outside-viewer"));
  file.setValue(QStringLiteral("open_sheet_music_after_processing"), false);
  file.setValue(QStringLiteral("check_for_updates_on_open"), false);
  file.setValue(QStringLiteral("send_usage_information"), false);
  file.sync();
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForUsage(argc, argv, false)) {
    return PrintUsage(
        "usage: bench_window_pause [audio file] [--minutes N=10] [--top K=5] [--switches S=3]\n"
        "Processes a song in the real window (offscreen unless a display is named), then\n"
        "changes its colour map S times, 4 s apart, and prints the longest pauses of its event\n"
        "loop in each stretch with the log lines around each. Without a file it makes one: the\n"
        "demo recording repeated to N minutes (needs fluidsynth and sox).\n");
  }
  QString input;
  double minutes = 10.0;
  Watch watch;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--minutes") == 0 && i + 1 < argc) {
      minutes = std::max(0.5, std::atof(argv[++i]));
    } else if (std::strcmp(argv[i], "--top") == 0 && i + 1 < argc) {
      watch.top = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--switches") == 0 && i + 1 < argc) {
      watch.switches = std::max(0, std::atoi(argv[++i]));
    } else {
      input = QString::fromLocal8Bit(argv[i]);
    }
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // A home of the run's own: no preferences, recent files or log of the user's are touched.
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  const QString data_home = home.path() + QStringLiteral("/data");
  qputenv("HOME", home.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", data_home.toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toLocal8Bit());
  WritePreferences(data_home);
  if (input.isEmpty()) {
    input = MakeLongSong(home.path(), minutes);
    if (input.isEmpty()) return 1;
  } else if (!QFileInfo(input).isFile()) {
    std::fprintf(stderr, "%s is no file\n", qPrintable(input));
    return 1;
  }
  // As the program starts, with the song on its command line.
  blas_library::LoadWithOneThread();
  job_memory::ReturnFreedMemoryPromptly();
  watch_of_run = &watch;
  QByteArray program("partivox"), song = QFileInfo(input).absoluteFilePath().toLocal8Bit();
  char* arguments[] = {program.data(), song.data(), nullptr};
  AppRunner runner{QString(), &RenderPdfThroughViewer, &StartWatchedWindow};
  const int code = runner.Exec(2, arguments);
  if (!watch.reported) {
    std::fprintf(stderr, "the song was not processed (exit code %d)\n", code);
    return 1;
  }
  return 0;
}
