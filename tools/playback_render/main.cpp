// playback_render: processes an input file as the program does (audio, .pvxd project or MIDI
// file: decoding, beats, spectrograms, notes) and writes what playback of a range of it
// sends to the sound card to a WAV file:
//   playback_render INPUT OUT.wav [--start S] [--stop S] [--rate R] [--no-notes]
// With --play instead of OUT.wav the range plays through the system's default output device.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/manager/JobManager.h"
#include "app/start/QueuedTypes.h"
#include "editor/playback/OfflinePlayback.h"
#include "editor/playback/PlaybackManager.h"
#include "model/job/TranscriptionJob.h"
#include "params/NoteNetWeights.h"
#include "tools/playback_render/WavWriter.h"

namespace {

// Returns 1 so that callers can report and leave with the exit code in one statement.
int Fail(const QString& text) {
  std::fprintf(stderr, "playback_render: %s\n", text.toLocal8Bit().constData());
  return 1;
}

// Start and stop are in song seconds, not output seconds; main replaces their zeros with the
// song's own limits before it reads the options.
struct Range {
  double start = 0.0;
  double stop = 0.0;
  double rate = 1.0;
  bool notes = true;
};

// An option that is not given leaves *value alone and counts as success, so the caller puts the
// default there first. After a failure *value may already be overwritten.
bool ReadSeconds(const QCommandLineParser& parser, const QString& name, double* value, QString* error) {
  if (!parser.isSet(name)) return true;
  bool ok = false;
  *value = parser.value(name).toDouble(&ok);
  if (!ok || !(*value >= 0.0) || *value > 1e6) {
    *error = "--" + name + " takes a time in seconds, not \"" + parser.value(name) + "\"";
    return false;
  }
  return true;
}

// Runs the job through the pipeline; false when it was cancelled (the reason was printed).
bool ProcessJob(JobManager& manager, const std::shared_ptr<TranscriptionJob>& job) {
  bool done = false;
  QObject::connect(&manager, &JobManager::FinishedJob, &manager, [&](std::shared_ptr<TranscriptionJob>) {
    done = true;
    QCoreApplication::quit();
  });
  // Ends the wait without setting done, which is how a cancelled job comes out as false.
  QObject::connect(&manager, &JobManager::CancelledJob, &manager, [&](std::shared_ptr<TranscriptionJob>) {
    QCoreApplication::quit();
  });
  manager.AddJob(job);
  // Blocks here until one of the two handlers above quits the loop.
  QCoreApplication::exec();
  return done && !job->cancelled && job->audio_ready;
}

// Plays the range inside an event loop and returns the exit code. A message of either kind, fatal
// or not, makes it 1, but does not itself end the loop.
int PlayThroughDevice(const AppPaths& paths, const std::shared_ptr<TranscriptionJob>& job, const Range& range) {
  PlaybackManager playback(paths.piano_key_prefix);
  playback.playback_rate_ = range.rate;
  playback.play_notes_ = range.notes;
  bool failed = false;
  QObject::connect(&playback, &PlaybackManager::Message, &playback, [&](const std::string& text, bool) {
    std::fprintf(stderr, "playback_render: %s\n", text.c_str());
    failed = true;
  });
  // The signal alone is not enough to quit: the state must be Stopped as well.
  QObject::connect(&playback, &PlaybackManager::PlaybackStopped, &playback, [&] {
    if (playback.state_ == PlaybackState::Stopped) QCoreApplication::quit();
  });
  playback.SetJob(job);
  // Deferred until the loop runs, because a quit() called before exec() has no effect.
  QTimer::singleShot(0, &playback, [&] {
    playback.Play(range.start, range.stop);
    // If Play returns with the state still Stopped, nothing is playing and the loop has to be
    // ended here.
    if (playback.state_ == PlaybackState::Stopped) QCoreApplication::quit();
  });
  QCoreApplication::exec();
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, which is when Qt chooses its platform plugin.
  // A platform the user has set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  RegisterQueuedTypes();
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Writes what playback of a range of a song sends to the sound card as a WAV file.\n"
      "The input (audio, .pvxd project or MIDI file) is processed as the program does.");
  parser.addHelpOption();
  parser.addOption({"start", "Start of the range in song seconds (default: the song's start).", "seconds"});
  parser.addOption({"stop", "End of the range in song seconds (default: the song's end).", "seconds"});
  parser.addOption({"rate", "Playback speed from 0.1 to 1.0 (default 1.0).", "rate", "1.0"});
  parser.addOption({"no-notes", "Play the song alone, without the piano sounds of the notes."});
  parser.addOption({"play", "Play through the default output device instead of writing a file."});
  parser.addPositionalArgument("input", "Audio, .pvxd or MIDI file.");
  parser.addPositionalArgument("output", "WAV file to write (not with --play).");
  parser.process(app);
  // The list includes the program name, so a size of 1 means no arguments; showHelp(0) exits the
  // process.
  if (app.arguments().size() < 2) parser.showHelp(0);  // nothing to play: the usage
  const QStringList positional = parser.positionalArguments();
  const bool play = parser.isSet("play");
  if (positional.size() != (play ? 1 : 2))
    return Fail(play ? "expected one input file with --play (see --help)"
                     : "expected an input and an output file (see --help)");
  Range range;
  QString error;
  bool ok = false;
  range.rate = parser.value("rate").toDouble(&ok);
  // Written as a negated range so that NaN fails too.
  if (!ok || !(range.rate >= 0.1 && range.rate <= 1.0))
    return Fail("--rate takes a speed from 0.1 to 1.0, not \"" + parser.value("rate") + "\"");
  range.notes = !parser.isSet("no-notes");
  if (!QFileInfo(positional[0]).isFile()) return Fail("no such file: " + positional[0]);

  // Comes before the job is processed, since find_notes below asks for the note network, which
  // needs its kernels filled.
  InitNoteNetWeights();
  JobManager manager(true, QString());
  manager.StartupTasks();
  auto job = manager.CreateJob();
  job->input_filename = QFileInfo(positional[0]).absoluteFilePath();
  job->find_notes = true;
  if (!ProcessJob(manager, job)) return Fail("cannot process " + positional[0]);

  // The song's limits are known only after processing, so they become the defaults here and
  // --start and --stop are read afterwards.
  range.start = job->start_time;
  range.stop = job->stop_time;
  if (!ReadSeconds(parser, "start", &range.start, &error) || !ReadSeconds(parser, "stop", &range.stop, &error))
    return Fail(error);
  // A little slack for times typed from a rounded song length.
  const double slack = 1e-3;
  // With a song ending at 12.3456 s, --stop 12.346 is 0.0004 s over and passes, while 12.35 is
  // refused. A stop before the start is not caught here but by the length check below.
  if (range.start < job->start_time - slack || range.stop > job->stop_time + slack ||
      range.start > job->stop_time + slack)
    return Fail(QStringLiteral("the range %1 to %2 s lies outside the song, which runs from %3 to %4 s")
                    .arg(range.start)
                    .arg(range.stop)
                    .arg(job->start_time)
                    .arg(job->stop_time));
  // Cuts off what the slack let through, so the range handed to playback lies within the song.
  range.stop = std::min(range.stop, job->stop_time);
  range.start = std::max(range.start, job->start_time);
  // The length is measured in song time, before the rate is applied: at 44100 Hz, 4096 frames are
  // about 0.093 s. A stop before the start gives a negative length and ends here too.
  if (range.stop - range.start < PhaseVocoder::kWindowSize / job->sample_rate)
    return Fail("the range is too short to play: it must last at least 4096 frames");

  // Failures from here on are kept in code instead of returned at once, so that Shutdown below
  // still runs.
  int code = 0;
  if (play) {
    code = PlayThroughDevice(manager.app_paths_, job, range);
  } else {
    OfflinePlayback playback(manager.app_paths_.piano_key_prefix);
    // Rate and notes are set before Render, which is not given them as arguments.
    playback.Manager().playback_rate_ = range.rate;
    playback.Manager().play_notes_ = range.notes;
    // Generous: the longest render is the range at the slowest speed plus the lead.
    const double longest = (range.stop - range.start) / range.rate + 2.0;
    // For 20 to 30 s at rate 0.5, longest is 10 / 0.5 + 2 = 22 s.
    const std::vector<int16_t> samples = playback.Render(job, range.start, range.stop, longest);
    for (const std::string& text : playback.messages) std::fprintf(stderr, "playback_render: %s\n", text.c_str());
    // A single message from the render is enough to skip the writing, so an existing output file
    // keeps its contents.
    if (!playback.messages.empty()) code = 1;
    else if (!WriteWav16(positional[1], samples, job->channel_count, static_cast<int>(job->sample_rate), &error))
      code = Fail(error);
  }
  manager.Shutdown(nullptr);
  return code;
}
