#pragma once
// What the analysis tools share: their command line and a job for one input file, decoded
// as the program decodes it. Needs PX_SOURCE_DIR (for the English texts).
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <memory>
#include <string>

#include "model/job/TranscriptionJob.h"
#include "tools/common/DecodeJobAudio.h"
#include "tools/common/EnglishTexts.h"

// The arguments every analysis tool takes: an audio file, for some an output file, and
// -t/--threads (a count from 1 to 256).
struct ToolArguments {
  QString input;
  QString output;
  int threads = 0;
};

// Adds the threads option and the positional arguments to `parser` (after the tool's own
// options), parses the command line and checks it; false with the reason in `error`. With
// `input_optional` (and no output) the audio file may be left out: `input` is then empty.
inline bool ParseToolArguments(const QCoreApplication& app, QCommandLineParser& parser, int default_threads,
                               bool with_output, ToolArguments* arguments, QString* error,
                               bool input_optional = false) {
  const QString count = QString::number(default_threads);
  const QCommandLineOption threads_option({"t", "threads"}, "Worker threads (default " + count + ").",
                                          "count", count);
  parser.addHelpOption();
  parser.addOption(threads_option);
  parser.addPositionalArgument("input", "Audio file (wav, flac, ogg, opus, mp3, ...).");
  if (with_output) parser.addPositionalArgument("output", "File to write.");
  parser.process(app);
  // Every analysis tool needs an input: a command line of nothing asks for the usage.
  if (app.arguments().size() < 2) parser.showHelp(0);
  const QStringList positional = parser.positionalArguments();
  const bool input_left_out = input_optional && !with_output && positional.isEmpty();
  if (positional.size() != (with_output ? 2 : 1) && !input_left_out) {
    *error = with_output ? "expected an input and an output path (see --help)"
                         : "expected one input file (see --help)";
    return false;
  }
  bool ok = false;
  arguments->threads = parser.value(threads_option).toInt(&ok);
  if (!ok || arguments->threads < 1 || arguments->threads > 256) {
    *error = "--threads takes a count from 1 to 256";
    return false;
  }
  if (!input_left_out) arguments->input = positional[0];
  if (with_output) arguments->output = positional[1];
  return true;
}

// One decoded input: the job, or none with the reason in `error`. The first message of
// decoding, fatal or not, is kept as the reason; later steps may report into `failure`.
struct ToolJob {
  EnglishTexts texts;
  std::shared_ptr<TranscriptionJob> job;
  std::string failure;

  bool Decode(const QString& path, int threads, QString* error) {
    job = std::make_shared<TranscriptionJob>(&texts, nullptr);
    job->input_filename = QFileInfo(path).absoluteFilePath();
    job->thread_count = threads;
    DecodeJobAudio(job, [this](const std::string& text, bool) { Report(text); });
    if (job->audio_ready && !job->cancelled) return true;
    *error = "cannot decode " + path + (failure.empty() ? QString() : ": " + QString::fromStdString(failure));
    return false;
  }
  void Report(const std::string& text) {
    if (failure.empty()) failure = text;
  }
};
