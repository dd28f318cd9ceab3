/*
 * Takes one recording through a headless JobManager and waits in the application's event loop, so
 * a QCoreApplication must already exist. The caller receives the manager together with the
 * finished job.
 */
#include "bench/common/TranscribedSong.h"

#include <QCoreApplication>
#include <cstdio>

#include "app/manager/JobManager.h"
#include "app/start/QueuedTypes.h"
#include "model/job/TranscriptionJob.h"
#include "params/NoteNetWeights.h"

TranscribedSong TranscribeSong(const QString& path) {
  RegisterQueuedTypes();
  TranscribedSong song;
  song.manager = std::make_unique<JobManager>(true, QCoreApplication::applicationDirPath());
  InitNoteNetWeights();
  song.manager->StartupTasks();
  auto job = song.manager->CreateJob();
  job->input_filename = path;
  job->quit_when_done = true;
  song.manager->AddJob(job);
  const int code = QCoreApplication::exec();
  if (code != 0 || !job->spectrogram_ready || !job->beats_ready || job->beats.empty()) {
    std::fprintf(stderr, "%s could not be transcribed (exit code %d)\n", qPrintable(path), code);
    // The manager is returned here too; song.job is still null, which is what callers test.
    return song;
  }
  song.job = job;
  return song;
}
