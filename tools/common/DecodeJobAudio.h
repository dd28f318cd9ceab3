#pragma once
// Decodes a job's input file for a developer tool the way the processing thread does: Audio
// loads it on a thread of its own (whose event loop serves the platform decoder) while the
// caller waits on a CompletionFlag. Messages reach on_message on the decoding thread; the
// line naming the decoder goes to standard error, since the tools' standard output is data.
#include <QObject>
#include <QThread>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/workers/CompletionFlag.h"
#include "model/job/TranscriptionJob.h"

inline void DecodeJobAudio(const std::shared_ptr<TranscriptionJob>& job,
                           const std::function<void(const std::string&, bool)>& on_message) {
  Audio audio(job);
  audio.SetNoticeStream(stderr);
  QObject::connect(&audio, &Audio::Message, on_message);
  QThread thread;
  CompletionFlag done;
  audio.moveToThread(&thread);
  QObject::connect(&thread, &QThread::started, &audio, [&] { audio.Load(&done); });
  thread.start();
  done.Wait();
  thread.quit();
  thread.wait();
}
