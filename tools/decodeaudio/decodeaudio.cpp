// Decodes one audio file the way the pipeline does and prints what came out:
//   decodeaudio FILE [--start SECONDS --stop SECONDS] [--length] [--levels OUT]
// The decoder in use announces itself on standard error ("Using internal audio decoder" or
// "Using OS audio libs"); messages the user would see are printed as "message: ...".
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cmath>
#include <cstdio>

#include "model/job/TranscriptionJob.h"
#include "tools/common/DecodeJobAudio.h"
#include "tools/common/EnglishTexts.h"
#include "tools/common/Usage.h"

namespace {

// The level of each 10 ms window of the channels' mean, in dB of full scale, one a line, for
// comparing two decodes of a song window by window. A silent window reads -120.
bool WriteWindowLevels(const TranscriptionJob& job, const QString& path) {
  std::FILE* out = std::fopen(QFile::encodeName(path).constData(), "w");
  if (!out) return false;
  const std::size_t window = std::size_t(std::lround(job.sample_rate / 100.0));
  for (std::size_t at = 0; window > 0 && at + window <= job.mono.size(); at += window) {
    double sum = 0.0;
    for (std::size_t i = at; i < at + window; ++i) sum += double(job.mono[i]) * job.mono[i];
    const double rms = std::sqrt(sum / double(window)) / 32768.0;
    std::fprintf(out, "%.1f\n", rms > 1e-6 ? 20.0 * std::log10(rms) : -120.0);
  }
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForUsage(argc, argv, true)) {
    return PrintUsage(
        "usage: decodeaudio FILE [--start S --stop S] [--length] [--levels OUT]\n"
        "Decodes FILE as the program does and prints what came out; --start and --stop take\n"
        "seconds, --length also prints AUDIO_LENGTH=<ms> ms as the program's -l does, and\n"
        "--levels writes the level of each 10 ms window (dB of full scale, one a line) to OUT.\n");
  }
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.first().startsWith("-")) {
    std::fprintf(stderr,
                 "usage: decodeaudio FILE [--start S --stop S] [--length] [--levels OUT]\n");
    return 2;
  }
  QString levels_path;
  EnglishTexts texts;
  auto job = std::make_shared<TranscriptionJob>(&texts, nullptr);
  job->input_filename =
      QFileInfo(args.takeFirst()).absoluteFilePath();  // as the window and command line give it
  while (!args.isEmpty()) {
    const QString option = args.takeFirst();
    if (option == "--levels" && !args.isEmpty()) {
      levels_path = args.takeFirst();
    } else if (option == "--length") {
      job->print_audio_length = true;
    } else if ((option == "--start" || option == "--stop") && !args.isEmpty()) {
      job->whole_song = false;
      (option == "--start" ? job->start_time : job->stop_time) = args.takeFirst().toDouble();
    } else {
      std::fprintf(stderr, "unknown option %s\n", qPrintable(option));
      return 2;
    }
  }

  DecodeJobAudio(job, [](const std::string& text, bool fatal) {
    std::printf("message%s: %s\n", fatal ? " (fatal)" : "", text.c_str());
  });

  if (!job->audio_ready) {
    std::printf("not decoded\n");
    return 1;
  }
  std::printf("rate=%g channels=%d frames=%d duration=%.3f s start=%.3f stop=%.3f\n",
              job->sample_rate, job->channel_count, job->frame_count, job->duration,
              job->start_time, job->stop_time);
  if (!levels_path.isEmpty() && !WriteWindowLevels(*job, levels_path)) {
    std::fprintf(stderr, "could not write %s\n", qPrintable(levels_path));
    return 1;
  }
  return 0;
}
