// Decodes one audio file the way the pipeline does and prints what came out:
//   decodeaudio FILE [--start SECONDS --stop SECONDS] [--length]
// The decoder in use announces itself on standard error ("Using internal audio decoder" or
// "Using OS audio libs"); messages the user would see are printed as "message: ...".
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

#include "model/job/TranscriptionJob.h"
#include "tools/common/DecodeJobAudio.h"
#include "tools/common/EnglishTexts.h"
#include "tools/common/Usage.h"

int main(int argc, char** argv) {
  if (AsksForUsage(argc, argv, true)) {
    return PrintUsage(
        "usage: decodeaudio FILE [--start S --stop S] [--length]\n"
        "Decodes FILE as the program does and prints what came out; --start and --stop take\n"
        "seconds, and --length also prints AUDIO_LENGTH=<ms> ms as the program's -l does.\n");
  }
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.first().startsWith("-")) {
    std::fprintf(stderr, "usage: decodeaudio FILE [--start S --stop S] [--length]\n");
    return 2;
  }
  EnglishTexts texts;
  auto job = std::make_shared<TranscriptionJob>(&texts, nullptr);
  job->input_filename =
      QFileInfo(args.takeFirst()).absoluteFilePath();  // as the window and command line give it
  while (!args.isEmpty()) {
    const QString option = args.takeFirst();
    if (option == "--length") {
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
  return 0;
}
