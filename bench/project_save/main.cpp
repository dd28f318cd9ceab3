// bench_project_save <audio file> [rounds]: the window's Save of a recording taken through the
// pipeline first, as a freshly processed job (its audio still to be compressed) and reopened
// from the project just written (its stream kept). Each save runs once in place on the GUI
// thread and once with its slow half beside the GUI thread's events (as the window saves).
// Prints the wall time of each save and the GUI thread's longest stall during it: the longest
// gap between ticks of a 1 ms timer, the window's longest frame.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/manager/JobManager.h"
#include "bench/common/TranscribedSong.h"
#include "formats/project/Pvxd.h"
#include "model/job/TranscriptionJob.h"
#include "model/tables/FileTypes.h"
#include "tools/common/Usage.h"
#include "window/core/StepBesideEvents.h"

namespace {

struct SaveFigures {
  double wall_ms = 0.0;
  double longest_stall_ms = 0.0;
  double processor_ms = 0.0;
  bool written = false;
};

// One save started from inside the event loop, as a menu command is, with a 1 ms timer
// ticking on the same thread.
SaveFigures TimeSave(JobManager& manager, const std::shared_ptr<TranscriptionJob>& job, bool beside) {
  SaveFigures figures;
  QElapsedTimer clock;
  qint64 last_tick = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    figures.longest_stall_ms = std::max(figures.longest_stall_ms, (now - last_tick) / 1e6);
    last_tick = now;
  });
  QTimer::singleShot(0, [&] {
    ticker.start();
    const std::clock_t cpu = std::clock();
    clock.start();
    last_tick = 0;
    figures.written = beside ? manager.SaveProject(job, RunStepBesideEvents) : manager.SaveProject(job);
    const qint64 end = clock.nsecsElapsed();
    figures.wall_ms = end / 1e6;
    figures.processor_ms = (std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC;
    figures.longest_stall_ms = std::max(figures.longest_stall_ms, (end - last_tick) / 1e6);
    ticker.stop();
    QCoreApplication::exit(0);
  });
  QCoreApplication::exec();
  return figures;
}

void Report(const char* what, const SaveFigures& f) {
  std::printf("%-34s save %8.1f ms wall, %8.1f ms processor (all threads); longest GUI stall %8.1f ms%s\n",
              what, f.wall_ms, f.processor_ms, f.longest_stall_ms, f.written ? "" : "  NOT WRITTEN");
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForUsage(argc, argv, true)) {
    return PrintUsage(
        "usage: bench_project_save <audio file> [rounds=2]\n"
        "Times the window's Save of the recording taken through the pipeline first, fresh and\n"
        "reopened, in place and beside the GUI thread's events, with the GUI thread's longest\n"
        "stall. Offscreen.\n");
  }
  QApplication app(argc, argv);
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
  TranscribedSong song = TranscribeSong(QString::fromLocal8Bit(argv[1]));
  if (!song.job) return 1;
  QTemporaryDir folder;
  const QString path = folder.filePath("song.pvxd");
  song.job->SetOutputPath(EXPORT_PVXD, path);
  std::printf("%s: %.1f s, %zu notes\n", argv[1], song.job->duration, song.job->note_data.Notes().size());

  for (int round = 0; round < rounds; ++round) {
    Report("processed job, in place (before)", TimeSave(*song.manager, song.job, false));
    Report("processed job, beside events (now)", TimeSave(*song.manager, song.job, true));
  }
  auto reopened = song.manager->CreateJob();
  Pvxd().Load(path, reopened);
  if (reopened->cancelled) {
    std::fprintf(stderr, "the project written could not be reopened\n");
    return 1;
  }
  reopened->SetOutputPath(EXPORT_PVXD, folder.filePath("reopened.pvxd"));
  for (int round = 0; round < rounds; ++round) {
    Report("reopened project, in place (before)", TimeSave(*song.manager, reopened, false));
    Report("reopened project, beside events (now)", TimeSave(*song.manager, reopened, true));
  }
  return 0;
}
