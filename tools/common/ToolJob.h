#pragma once
// What the analysis tools share: the -t/--threads option and a job for one input file,
// decoded as the program decodes it. Needs PX_SOURCE_DIR (for the English texts).
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QString>
#include <memory>
#include <string>

#include "model/TranscriptionJob.h"
#include "tools/common/DecodeJobAudio.h"
#include "tools/common/EnglishTexts.h"

inline QCommandLineOption ThreadsOption(int default_count) {
  const QString count = QString::number(default_count);
  return QCommandLineOption({"t", "threads"}, "Worker threads (default " + count + ").", "count", count);
}

// The option's value, or 0 when it is not a count from 1 to 256.
inline int ThreadCount(const QCommandLineParser& parser, const QCommandLineOption& option) {
  bool ok = false;
  const int threads = parser.value(option).toInt(&ok);
  return ok && threads >= 1 && threads <= 256 ? threads : 0;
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
