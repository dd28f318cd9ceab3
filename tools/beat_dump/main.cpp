// beat_dump: prints what beat detection sees and finds in an audio file, one line per
// 10 ms frame: "features" (time, then the 314 feature values) or "activations" (time, then
// the ensemble's no-beat, beat and downbeat probabilities); or "beats": one line per detected
// beat with its time in seconds and its number in the bar (1 = downbeat).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/beats/DownbeatDetector.h"
#include "model/job/TranscriptionJob.h"
#include "params/BeatNetWeights.h"
#include "tools/common/ToolJob.h"

namespace {

int Fail(const QString& text) {
  std::fprintf(stderr, "beat_dump: %s\n", text.toLocal8Bit().constData());
  return 1;
}

void PrintRows(const Tensor& tensor) {
  const auto& rows = tensor.data.at(0);
  for (size_t t = 0; t < rows.size(); ++t) {
    std::printf("%.2f", t * 0.01);
    for (float v : rows[t]) std::printf(" %.6g", v);
    std::printf("\n");
  }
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
  parser.addOption(what_option);
  ToolArguments arguments;
  QString error;
  if (!ParseToolArguments(app, parser, 8, false, &arguments, &error)) return Fail(error);
  const QString what = parser.value(what_option);
  if (what != "beats" && what != "features" && what != "activations")
    return Fail("--what takes beats, features or activations");

  ToolJob input;
  if (!input.Decode(arguments.input, arguments.threads, &error)) return Fail(error);
  const std::shared_ptr<TranscriptionJob>& job = input.job;

  DownbeatDetector detector(BeatNetParameterSet());
  QObject::connect(&detector, qOverload<std::string, bool>(&DownbeatDetector::Message), &detector,
                   [](std::string text, bool) { std::fprintf(stderr, "beat_dump: %s\n", text.c_str()); });
  if (what == "beats") {
    detector.Run(job);
    if (job->cancelled) return Fail("beat detection did not finish");
    const Beat& first = job->beats.front();
    std::printf("# time signature %d/%d\n", first.time_signature_top, first.time_signature_bottom);
    for (const Beat& beat : job->beats) std::printf("%.2f %d\n", beat.time, beat.number);
    return 0;
  }
  const Tensor features = detector.Features(DownbeatDetector::IntegerSignal(job->mono, job->sample_rate));
  if (what == "features") {
    PrintRows(features);
    return 0;
  }
  BiBeatNetEnsemble ensemble(BeatNetParameterSet());
  bool out_of_memory = false;
  QObject::connect(&ensemble, &BiBeatNetEnsemble::OutOfMemory, &ensemble, [&] { out_of_memory = true; },
                   Qt::DirectConnection);
  const Tensor activations = ensemble.Run(features, arguments.threads);
  if (out_of_memory) return Fail("out of memory");
  PrintRows(activations);
  return 0;
}
