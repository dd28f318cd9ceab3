// note_onsets: runs the program's note detection on an audio file exactly as a job does
// (decoding, beat detection, spectrograms, the note network, detection, merging and the
// removal of duplicates on the beat grid) and writes one accepted note per line:
//   <onset seconds> <MIDI key> <probability>
// to the output file (standard output carries the pipeline's own remarks). The evaluation of
// the trained note network reads these lines.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/spectrogram/AutoFocusSpectrogram.h"
#include "engine/notes/Notes.h"
#include "engine/beats/DownbeatDetector.h"
#include "model/job/TranscriptionJob.h"
#include "params/BeatNetWeights.h"
#include "params/NoteNetWeights.h"
#include "tools/common/ToolJob.h"

namespace {

int Fail(const QString& text) {
  std::fprintf(stderr, "note_onsets: %s\n", text.toLocal8Bit().constData());
  return 1;
}

QByteArray NoteLines(std::vector<Note> notes) {
  std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
    return a.start_time != b.start_time ? a.start_time < b.start_time : a.key < b.key;
  });
  QByteArray text;
  char line[64];
  for (const Note& note : notes) {
    std::snprintf(line, sizeof line, "%.4f %d %.4f\n", note.start_time, note.key + 21,
                  static_cast<double>(note.probability));
    text += line;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Writes the notes the program finds in an audio file, one per line: onset in seconds,\n"
      "MIDI key number (21 = A0) and the network's probability.");
  ToolArguments arguments;
  QString error;
  if (!ParseToolArguments(app, parser, 4, true, &arguments, &error)) return Fail(error);

  InitNoteNetWeights();  // the program fills the network's kernels at start-up
  ToolJob input;
  if (!input.Decode(arguments.input, arguments.threads, &error)) return Fail(error);
  const std::shared_ptr<TranscriptionJob>& job = input.job;
  // Only a fatal message stops the detection; remarks such as a missing GPU library do not.
  auto report = [&input](const std::string& text, bool is_fatal_error) {
    if (is_fatal_error) input.Report(text);
  };

  DownbeatDetector beats(BeatNetParameterSet());
  QObject::connect(&beats, qOverload<std::string, bool>(&DownbeatDetector::Message), &beats, report,
                   Qt::DirectConnection);
  beats.Run(job);
  AutoFocusSpectrogram spectrogram;
  QObject::connect(&spectrogram, &AutoFocusSpectrogram::Message, &spectrogram, report,
                   Qt::DirectConnection);
  if (!job->cancelled) spectrogram.Run(job);
  Notes notes(NoteNetProgramSupply());
  QObject::connect(&notes, &Notes::Message, &notes, report, Qt::DirectConnection);
  if (!job->cancelled) notes.FindNotes(job);
  if (job->cancelled || !input.failure.empty()) {
    return Fail("note detection did not finish" +
                (input.failure.empty() ? QString() : ": " + QString::fromStdString(input.failure)));
  }

  const QByteArray lines = NoteLines(job->note_data.NotesCopy());
  QSaveFile file(arguments.output);
  if (!file.open(QIODevice::WriteOnly) || file.write(lines) != lines.size() || !file.commit())
    return Fail("cannot write " + arguments.output + ": " + file.errorString());
  return 0;
}
