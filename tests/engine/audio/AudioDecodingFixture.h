/*
 * Tests built on this fixture write bytes to a temporary file, wrap its path in a job and decode
 * it, then check the job's fields, the gathered messages and the captured standard output. Decode
 * blocks the test thread while Load runs on another one, and joins that thread before returning,
 * so results can be read without locking. Process instead runs the later processing step directly
 * on the calling thread. Messages pile up over successive calls on one fixture, so a test with
 * several cases clears them before each.
 */
#pragma once
// Decoding a job's input file as the pipeline does: an Audio on a temporary thread, waited
// for through its CompletionFlag, its messages gathered, every text its own key.
#include "engine/audio/Audio.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/ChildWithAddressLimit.h"
#include "common/TimeScale.h"
#include "tests/engine/AudioFixtures.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/JobMemory.h"
#include "engine/workers/CompletionFlag.h"
#include "engine/workers/EventLoopThread.h"
#include "model/util/PathText.h"
#include "model/job/TranscriptionJob.h"
#include "model/language/Strings.h"
#include "model/language/StringsProvider.h"
#include "common/FlacFrameEdits.h"
#include "common/LongHeaders.h"
#include "common/Rf64Bytes.h"
#include "common/TestPaths.h"

using namespace audiofixtures;

namespace audiotest {

// Every text the decoder may show is its own key, so tests can tell them apart.
class KeyTexts : public StringsProvider {
 public:
  KeyTexts() {
    auto t = std::make_shared<partivox_strings::Strings>();
    Fill(*t);
    // The table is filled while still writable, then held as const: every Snapshot shares this one
    // object.
    texts_ = t;
  }
  std::shared_ptr<const partivox_strings::Strings> Snapshot() const override { return texts_; }

 private:
  static void Fill(partivox_strings::Strings& t) {
    t.AUDIO_FILE_DOES_NOT_EXIST = "AUDIO_FILE_DOES_NOT_EXIST";
    t.AUDIO_FORMAT_UNSUPPORTED = "AUDIO_FORMAT_UNSUPPORTED";
    t.FILE_ACCESS_DENIED = "FILE_ACCESS_DENIED";
    t.AUDIO_SERVICE_MISSING = "AUDIO_SERVICE_MISSING";
    t.AUDIO_ERROR = "AUDIO_ERROR";
    t.AUDIO_TOO_SHORT = "AUDIO_TOO_SHORT";
    t.INVALID_SAMPLE_RATE = "INVALID_SAMPLE_RATE";
    t.OUT_OF_MEMORY = "OUT_OF_MEMORY";
    // Placeholders stay in the text so that the figures can be checked too: 0.3 and 1.0 give
    // "AUDIO_ENDS_EARLY 0.3 of 1.0".
    t.AUDIO_ENDS_EARLY = "AUDIO_ENDS_EARLY %1 of %2";
    t.AUDIO_ENDS_MID_STREAM = "AUDIO_ENDS_MID_STREAM %1";
    t.AUDIO_ENDS_MID_STREAM_ESTIMATED = "AUDIO_ENDS_MID_STREAM_ESTIMATED %1 about %2";
    t.AUDIO_PAGES_MISSING = "AUDIO_PAGES_MISSING %1";
    t.AUDIO_MUSIC_PASSED_OVER = "AUDIO_MUSIC_PASSED_OVER %1 without %2";
    // The starting time has to stay the last word, since tests read it by splitting the message at
    // spaces.
    t.AUDIO_MUSIC_PASSED_OVER_FROM = "AUDIO_MUSIC_PASSED_OVER_FROM %1 without %2 from %3";
    t.AUDIO_MUSIC_PASSED_OVER_ESTIMATED = "AUDIO_MUSIC_PASSED_OVER_ESTIMATED %1 without about %2";
    t.AUDIO_MUSIC_PASSED_OVER_ESTIMATED_FROM =
        "AUDIO_MUSIC_PASSED_OVER_ESTIMATED_FROM %1 without about %2 from %3";
    t.AUDIO_MUSIC_READ_TWICE = "AUDIO_MUSIC_READ_TWICE %1 with %2 from %3";
    t.AUDIO_MUSIC_TWICE_PASSED_OVER = "AUDIO_MUSIC_TWICE_PASSED_OVER %1 with %2 from %3";
    t.AUDIO_MUSIC_STORED_APART = "AUDIO_MUSIC_STORED_APART %1 without %2";
    t.AUDIO_OTHER_FORMAT_PASSED_OVER = "AUDIO_OTHER_FORMAT_PASSED_OVER %1 and %2 %3";
    t.AUDIO_PLACE_IN_FRONT = "IN_FRONT";
    t.AUDIO_PLACE_BETWEEN = "BETWEEN";
    t.AUDIO_PLACE_AFTER = "AFTER";
    t.AUDIO_PLACES_AND = "%1+%2";
    t.AUDIO_ZEROS_TO_THE_END = "AUDIO_ZEROS_TO_THE_END %1";
    t.AUDIO_TOO_LONG = "AUDIO_TOO_LONG %1 of %2";
    t.AUDIO_LONGER_THAN_LIMIT = "AUDIO_LONGER_THAN_LIMIT %1";
    t.NOT_ENOUGH_MEMORY = "NOT_ENOUGH_MEMORY %1 of %2";
    t.INPUT_IS_FOLDER = "INPUT_IS_FOLDER";
    t.THREAD_NOT_STARTED = "THREAD_NOT_STARTED";
  }
  std::shared_ptr<const partivox_strings::Strings> texts_;
};

class AudioDecoding : public ::testing::Test {
 protected:
  std::shared_ptr<TranscriptionJob> NewJob(const QString& path = {}) {
    // The job keeps a pointer to the fixture's texts and its signal handler captures the fixture,
    // so a job must not outlive the test that made it.
    auto job = std::make_shared<TranscriptionJob>(&texts_, nullptr);
    job->input_filename = path;
    QObject::connect(job.get(), &TranscriptionJob::Cancelled, [this] { ++cancelled_signals_; });
    return job;
  }

  QString File(const QString& name, const std::vector<std::uint8_t>& bytes) {
    const QString path = dir_.filePath(name);
    WriteBytes(path, bytes);
    return path;
  }

  void Collect(Audio& audio) {
    // A direct connection runs the handler inside the emitting call, on the decoding thread, hence
    // the lock. A message sent before the completion flag is set is therefore already stored when
    // the wait ends.
    QObject::connect(
        &audio, &Audio::Message, &audio,
        [this](const std::string& text, bool fatal) {
          std::lock_guard<std::mutex> lock(mutex_);
          messages_.push_back(text);
          // Once true it stays true: later harmless messages do not reset it.
          fatal_ = fatal_ || fatal;
        },
        Qt::DirectConnection);
  }

  // Runs Audio::Load on a temporary thread and waits for its flag; returns standard output.
  std::string Decode(const std::shared_ptr<TranscriptionJob>& job,
                     void (*after)(Audio&) = nullptr) {
    testing::internal::CaptureStdout();
    {
      Audio audio(job);
      audio.SetDecodeHelper(helper_);
      Collect(audio);
      EventLoopThread thread;
      CompletionFlag done;
      // Has to precede the start: the handler runs where audio lives. Left on the test thread,
      // Load would be queued there while that thread blocks in Wait, and the flag would never be
      // set.
      audio.moveToThread(&thread);
      QObject::connect(&thread, &QThread::started, &audio, [&] { audio.Load(&done); });
      thread.start();
      done.Wait();
      if (after) {
        // Queued, with a flag of ours: the call and its end are ordered for the race checker,
        // which cannot see the wait of a blocking queued call.
        CompletionFlag called;
        QMetaObject::invokeMethod(
            &audio,
            [&] {
              after(audio);
              called.Set();
            },
            Qt::QueuedConnection);
        called.Wait();
      }
      // The flag is destroyed before the thread and audio, being declared last, so the thread must
      // have ended before this scope closes.
      thread.Join();
    }
    // Read after the inner scope, so output printed while audio is destroyed is included.
    return testing::internal::GetCapturedStdout();
  }

  std::string Process(const std::shared_ptr<TranscriptionJob>& job, bool whole) {
    testing::internal::CaptureStdout();
    Audio audio(job);
    Collect(audio);
    whole ? audio.ProcessDecodedWhole() : audio.ProcessDecoded();
    return testing::internal::GetCapturedStdout();
  }

  KeyTexts texts_;
  // Handed over at each Decode, so a test changes it beforehand, for example to name a program
  // that does not exist.
  DecodeHelperSettings helper_;  // the real helper beside the test program
  QTemporaryDir dir_;
  std::mutex mutex_;
  std::vector<std::string> messages_;
  bool fatal_ = false;
  int cancelled_signals_ = 0;
};

}  // namespace audiotest
