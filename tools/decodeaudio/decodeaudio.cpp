// Decodes one audio file the way the pipeline does and prints what came out:
//   decodeaudio FILE [--start SECONDS --stop SECONDS] [--length]
// The decoder in use announces itself ("Using internal audio decoder" or "Using OS audio
// libs"); messages the user would see are printed as "message: ...".
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <cstdio>

#include "engine/Audio.h"
#include "engine/CompletionFlag.h"
#include "model/TranscriptionJob.h"
#include "model/language/Strings.h"
#include "model/language/StringsProvider.h"

namespace {

// The English texts from the checkout, so messages read as the user would see them.
class EnglishTexts : public StringsProvider {
 public:
  EnglishTexts() {
    auto texts = std::make_shared<partivox_strings::Strings>();
    QFile english(QStringLiteral(PX_SOURCE_DIR "/resources/languages/English.json"));
    if (english.open(QIODevice::ReadOnly)) texts->LoadJson(english.readAll().toStdString());
    texts_ = texts;
  }
  std::shared_ptr<const partivox_strings::Strings> Snapshot() const override { return texts_; }

 private:
  std::shared_ptr<const partivox_strings::Strings> texts_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty() || args.first().startsWith("-")) {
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

  Audio audio(job);
  QObject::connect(&audio, &Audio::Message, [](const std::string& text, bool fatal) {
    std::printf("message%s: %s\n", fatal ? " (fatal)" : "", text.c_str());
  });
  QThread thread;
  CompletionFlag done;
  audio.moveToThread(&thread);
  QObject::connect(&thread, &QThread::started, &audio, [&] { audio.Load(&done); });
  thread.start();
  done.Wait();
  thread.quit();
  thread.wait();

  if (!job->audio_ready) {
    std::printf("not decoded\n");
    return 1;
  }
  std::printf("rate=%g channels=%d frames=%d duration=%.3f s start=%.3f stop=%.3f\n",
              job->sample_rate, job->channel_count, job->frame_count, job->duration,
              job->start_time, job->stop_time);
  return 0;
}
