// The real steps behind PipelineDrivers.
#include <QObject>
#include <QThread>

#include "app/processor/JobProcessor.h"
#include "app/processor/PipelineDrivers.h"
#include "engine/audio/Audio.h"
#include "engine/beats/DownbeatDetector.h"
#include "engine/gpu/GpuHelper.h"
#include "engine/notes/MusicAnalysis.h"
#include "engine/notes/Notes.h"
#include "engine/spectrogram/AutoFocusSpectrogram.h"
#include "engine/workers/CompletionFlag.h"
#include "engine/workers/EventLoopThread.h"
#include "engine/workers/ThreadStart.h"
#include "formats/midi/MidiImport.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/AppPaths.h"
#include "params/BeatNetWeights.h"
#include "params/NoteNetWeights.h"

namespace {

// Decodes on a temporary thread whose event loop serves the platform decoder, while the
// processing thread waits. Audio::Load sets the flag once at every end of decoding. The thread
// is started before the Audio moves to it: a thread the system refuses never runs, and an
// object moved to it could neither work nor come back.
void DecodeAudio(JobProcessor& processor, std::shared_ptr<TranscriptionJob> job) {
  Audio audio(job);
  // Direct: the decoding thread passes each message on as it happens. Queued to the busy
  // processing thread, a message would only move on after the job, too late for a run that
  // ends with it.
  QObject::connect(&audio, &Audio::Message, &processor, &JobProcessor::Message, Qt::DirectConnection);
  QThread* const home = audio.thread();
  EventLoopThread thread;
  if (!StartThread(thread)) {
    emit processor.Message(job->strings->THREAD_NOT_STARTED, false);
    job->Cancel(job);
    return;
  }
  // Runs on the decoding thread as it ends, which owns the Audio at that moment.
  QObject::connect(&thread, &QThread::finished, &thread, [&audio, home] { audio.moveToThread(home); },
                   Qt::DirectConnection);
  CompletionFlag done;
  audio.moveToThread(&thread);
  QMetaObject::invokeMethod(&audio, [&audio, &done] { audio.Load(&done); }, Qt::QueuedConnection);
  done.Wait();
  thread.Join();
}

void DetectBeats(JobProcessor& processor, std::shared_ptr<TranscriptionJob> job) {
  DownbeatDetector detector(BeatNetParameterSet());
  QObject::connect(&detector, qOverload<std::string, bool>(&DownbeatDetector::Message), &processor,
                   &JobProcessor::Message, Qt::DirectConnection);
  QObject::connect(&detector, &DownbeatDetector::LogStep, &processor, &JobProcessor::LogStep);
  QObject::connect(&detector, &DownbeatDetector::ProgressUpdate, &processor,
                   &JobProcessor::CalculateProgress, Qt::DirectConnection);
  detector.Run(job);
}

void ComputeSpectrograms(JobProcessor& processor, bool recompute,
                         std::shared_ptr<TranscriptionJob> job) {
  AutoFocusSpectrogram driver;
  QObject::connect(&driver, &AutoFocusSpectrogram::ProgressUpdate, &processor,
                   &JobProcessor::CalculateProgress, Qt::DirectConnection);
  QObject::connect(
      &driver, &AutoFocusSpectrogram::SpectrogramReady, &processor,
      [&processor, job](bool display_to_user, bool add_to_gui, const Spectrogram* spectrogram) {
        emit processor.SpectrogramReady(display_to_user, add_to_gui, spectrogram, job);
      },
      Qt::DirectConnection);
  QObject::connect(&driver, &AutoFocusSpectrogram::Message, &processor, &JobProcessor::Message,
                   Qt::DirectConnection);
  if (recompute) {
    driver.Recompute(job);
    if (!job->cancelled) emit processor.SpectrogramReady(true, false, &job->spectrogram, job);
  } else {
    driver.Run(job);
  }
}

void FindNotes(JobProcessor& processor, std::shared_ptr<TranscriptionJob> job) {
  Notes notes(NoteNetProgramSupply());
  QObject::connect(&notes, &Notes::ProgressUpdate, &processor, &JobProcessor::CalculateProgress,
                   Qt::DirectConnection);
  QObject::connect(&notes, &Notes::Message, &processor, &JobProcessor::Message, Qt::DirectConnection);
  notes.FindNotes(job);
}

void AnalyseMusic(JobProcessor&, std::shared_ptr<TranscriptionJob> job) {
  MusicAnalysis analysis;
  analysis.Run(job);
}

}  // namespace

PipelineDrivers PipelineDrivers::Standard(const AppPaths* paths) {
  PipelineDrivers drivers;
  drivers.decode_audio = DecodeAudio;
  drivers.detect_beats = DetectBeats;
  drivers.spectrograms = ComputeSpectrograms;
  drivers.find_notes = FindNotes;
  drivers.analyse_music = AnalyseMusic;
  UseProjectFiles(drivers);
  drivers.import_midi = [paths](JobProcessor& processor, std::shared_ptr<TranscriptionJob> job) {
    MidiImport(paths ? paths->piano_key_prefix : QString(), 44100, job,
               [&processor](const std::string& text, bool is_fatal_error) {
                 emit processor.Message(text, is_fatal_error);
               });
  };
  drivers.gpu_available = [] { return IsGpuHelperAvailable(); };
  return drivers;
}
