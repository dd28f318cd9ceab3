// Times a whole headless run the way the program makes it: a JobManager on its processing
// thread takes one recording through decoding, beats, spectrograms, notes and the MusicXML,
// MIDI and project outputs. Prints when each step began and the wall and processor time of
// the whole run (processor time over wall time shows how many cores the run really got).
//   bench_headless_run <audio file> [threads] [output folder]
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <map>

#include "app/manager/JobManager.h"
#include "app/start/QueuedTypes.h"
#include "model/job/TranscriptionJob.h"
#include "model/tables/AppVersion.h"
#include "params/NoteNetWeights.h"
#include "tools/common/Usage.h"

int main(int argc, char** argv) {
  if (AsksForUsage(argc, argv, true)) {
    return PrintUsage(
        "usage: bench_headless_run <audio file> [threads=8] [output folder]\n"
        "Times a whole headless run of the recording (decoding, beats, spectrograms, notes\n"
        "and the MusicXML, MIDI and project outputs, into a scratch folder unless one is\n"
        "named), step by step.\n");
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  RegisterQueuedTypes();
  QCoreApplication::setApplicationVersion(VersionString());
  QCoreApplication::setApplicationName(QStringLiteral("Partivox"));
  const int threads = argc > 2 ? QString(argv[2]).toInt() : 8;
  QTemporaryDir scratch;
  const QString out = argc > 3 ? QString(argv[3]) : scratch.path();
  QDir().mkpath(out);

  QElapsedTimer total;
  total.start();
  JobManager manager(true, QCoreApplication::applicationDirPath());
  InitNoteNetWeights();
  manager.StartupTasks();
  auto job = manager.CreateJob();
  job->input_filename = QString::fromLocal8Bit(argv[1]);
  job->thread_count = threads;
  job->quit_when_done = true;
  job->SetOutputPath(EXPORT_MUSICXML, out + "/out.xml");
  job->SetOutputPath(EXPORT_MIDI, out + "/out.mid");
  job->SetOutputPath(EXPORT_PVXD, out + "/out.pvxd");

  // Wall and processor time at which each task was first reported (reports arrive queued,
  // so a little after the step began).
  std::map<int, std::pair<qint64, double>> first_report;
  auto processor_seconds = [] { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; };
  QObject::connect(&manager, &JobManager::ProgressUpdate,
                   [&](auto, JobTasks::Tasks task, int, int, double) {
                     first_report.emplace(static_cast<int>(task),
                                          std::make_pair(total.elapsed(), processor_seconds()));
                   });
  qint64 notes_ms = -1;
  double notes_cpu = 0;
  QObject::connect(&manager, &JobManager::NotesReady, [&](auto) {
    notes_ms = total.elapsed();
    notes_cpu = processor_seconds();
  });
  manager.AddJob(job);
  const int code = app.exec();
  const qint64 whole = total.elapsed();

  const char* names[] = {"loading audio", "beats", "preview spectrogram", "main spectrogram", "",
                         "finding notes", "saving files"};
  std::printf("%s, %d threads, %.1f s of audio\n", argv[1], threads, job->duration);
  std::printf("  %-20s %8s %10s\n", "step", "wall", "processor");
  for (const auto& [task, at] : first_report) {
    if (task >= 0 && task <= 6)
      std::printf("  %-20s %6.2f s %8.2f s\n", names[task], at.first / 1000.0, at.second);
  }
  std::printf("  %-20s %6.2f s %8.2f s\n", "notes ready", notes_ms / 1000.0, notes_cpu);
  std::printf("whole run: %.2f s wall, %.2f s processor time, exit code %d, %zu notes\n",
              whole / 1000.0, static_cast<double>(std::clock()) / CLOCKS_PER_SEC, code,
              job->note_data.Notes().size());
  return code;
}
