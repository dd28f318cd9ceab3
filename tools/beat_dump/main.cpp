// beat_dump: prints what beat detection sees and finds in an audio file, one line per
// 10 ms frame: "features" (time, then the 314 feature values) or "activations" (time, then
// the ensemble's no-beat, beat and downbeat probabilities); or "beats": one line per detected
// beat with its time in seconds and its number in the bar (1 = downbeat). With --activations
// it decodes the beats of an activations file instead, without the networks.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/beats/ActivationText.h"
#include "engine/beats/BeatHMMSolver.h"
#include "engine/beats/DownbeatDetector.h"
#include "model/job/TranscriptionJob.h"
#include "params/BeatNetWeights.h"
#include "tools/common/ToolJob.h"

namespace {

// Returns 1 so that a caller can report and leave in one statement, `return Fail(...)`, with that
// value becoming the exit status. The text goes to standard error, which leaves standard output to
// the data rows.
int Fail(const QString& text) {
  std::fprintf(stderr, "beat_dump: %s\n", text.toLocal8Bit().constData());
  return 1;
}

// Prints only the first entry of `tensor.data`; `at(0)` throws if there is none. The time column
// comes from the row index, not from the data: row 150 prints as 1.50.
void PrintRows(const Tensor& tensor) {
  const auto& rows = tensor.data.at(0);
  for (size_t t = 0; t < rows.size(); ++t) {
    std::printf("%.2f", t * 0.01);
    for (float v : rows[t]) std::printf(" %.6g", v);
    std::printf("\n");
  }
}

// A cancelled job counts as a failure and is turned away before its beats are touched. The header
// line takes its time signature from the first beat alone, so a different one on a later beat
// would not show.
int PrintBeats(const TranscriptionJob& job) {
  if (job.cancelled) return Fail("beat detection did not finish");
  const Beat& first = job.beats.front();
  std::printf("# time signature %d/%d\n", first.time_signature_top, first.time_signature_bottom);
  for (const Beat& beat : job.beats) std::printf("%.2f %d\n", beat.time, beat.number);
  return 0;
}

void PrintMessage(const std::string& text) { std::fprintf(stderr, "beat_dump: %s\n", text.c_str()); }

// Decodes the beats of an activations file; the song is as long as its frames.
int DecodeActivationFile(const QString& path, int threads) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Fail("cannot read " + path + ": " + file.errorString());
  std::vector<std::array<float, 3>> rows;
  std::string why;
  // On failure `why` holds the reader's reason, which is printed behind the path.
  if (!ReadActivationText(file.readAll().toStdString(), &rows, &why))
    return Fail(path + ": " + QString::fromStdString(why));
  // Declared before the job, which is given a pointer to it: locals are destroyed in reverse
  // order, so the texts outlast this function's hold on the job.
  EnglishTexts texts;
  auto job = std::make_shared<TranscriptionJob>(&texts, nullptr);
  job->thread_count = threads;
  // No audio is decoded here, so the length has to come from the row count: 3000 rows of 10 ms
  // give 30.0 seconds.
  job->stop_time = rows.size() * 0.01;
  BeatHMMSolver solver;
  // The direct connection prints inside the emit itself. This path starts no event loop, so a
  // queued message would not be delivered.
  QObject::connect(&solver, qOverload<std::string, bool>(&BeatHMMSolver::Message), &solver,
                   [](std::string text, bool) { PrintMessage(text); }, Qt::DirectConnection);
  solver.DecodeDownbeats(DecoderRows(rows), job);
  return PrintBeats(*job);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Prints the detected beats of an audio file (time in seconds and number in the bar), or\n"
      "its beat features or beat-network activations, one line per 10 ms frame beginning with\n"
      "the frame's time in seconds.");
  QCommandLineOption what_option({"w", "what"}, "beats, features or activations (default beats).", "what",
                                 "beats");
  QCommandLineOption activations_option(
      "activations", "Decodes the beats of FILE (as --what activations writes it) instead of an audio file.", "FILE");
  parser.addOption(what_option);
  parser.addOption(activations_option);
  ToolArguments arguments;
  QString error;
  // 8 is the default thread count, `false` means no output path, and the final `true` lets the
  // input be left out, as --activations needs. The check for a missing input in the other modes
  // therefore falls to the code below.
  if (!ParseToolArguments(app, parser, 8, false, &arguments, &error, true)) return Fail(error);
  const bool from_activations = parser.isSet(activations_option);
  if (!from_activations && arguments.input.isEmpty()) return Fail("expected one input file (see --help)");
  const QString what = parser.value(what_option);
  // Checked before any decoding, so a mistyped mode fails at once.
  if (what != "beats" && what != "features" && what != "activations")
    return Fail("--what takes beats, features or activations");
  if (from_activations) {
    if (!arguments.input.isEmpty()) return Fail("--activations takes the place of the audio file: give one of them");
    // An explicit `--what beats` reads the same as the default and passes.
    if (what != "beats") return Fail("--activations decodes beats: leave out --what or give --what beats");
    return DecodeActivationFile(parser.value(activations_option), arguments.threads);
  }

  ToolJob input;
  if (!input.Decode(arguments.input, arguments.threads, &error)) return Fail(error);
  // A reference into `input`, which must stay alive as long as `job` is used.
  const std::shared_ptr<TranscriptionJob>& job = input.job;

  DownbeatDetector detector(BeatNetParameterSet());
  QObject::connect(&detector, qOverload<std::string, bool>(&DownbeatDetector::Message), &detector,
                   [](std::string text, bool) { PrintMessage(text); });
  if (what == "beats") {
    detector.Run(job);
    return PrintBeats(*job);
  }
  // Both remaining modes need the features; "features" prints them and returns before the ensemble
  // is built.
  const Tensor features = detector.Features(DownbeatDetector::IntegerSignal(job->mono, job->sample_rate));
  if (what == "features") {
    PrintRows(features);
    return 0;
  }
  BiBeatNetEnsemble ensemble(BeatNetParameterSet());
  bool out_of_memory = false;
  // Connected directly so that the flag is already set when `Run` returns; it is tested before
  // printing, so a failed run writes no rows.
  QObject::connect(&ensemble, &BiBeatNetEnsemble::OutOfMemory, &ensemble, [&] { out_of_memory = true; },
                   Qt::DirectConnection);
  const Tensor activations = ensemble.Run(features, arguments.threads);
  if (out_of_memory) return Fail("out of memory");
  PrintRows(activations);
  return 0;
}
