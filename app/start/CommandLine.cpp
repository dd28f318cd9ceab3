/*
 * Holds the program's options in one table, declares them to Qt's parser and reads the parsed
 * result into the start job. DeclareCommandLine has to run on a parser before it parses, because
 * the other functions look options up by the names declared there. MakeStartJob creates the job
 * first and fills it as it reads, then makes its checks; a refusal prints one message and leaves
 * the caller's pointer untouched. Thread counts go through one reader, so the early estimates and
 * the job itself accept the same texts.
 */
#include "app/start/CommandLine.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <limits>

#include "app/manager/JobManager.h"
#include "app/outputs/OutputPathConflicts.h"
#include "app/outputs/SpectrogramCsv.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/Preferences.h"

namespace {

struct OptionRow {
  const char* short_name;
  const char* long_name;
  const char* value_name;  // empty for a flag
  const char* description;
};

// The order here is the order of the help text. A new row is declared without further code, but
// has an effect only once a function below reads it by name.
const OptionRow kOptions[] = {
    {"x", "musicxml", "musicXML full filename", "Save the musicXML file"},
    {"p", "pdf", "pdf full file name", "Save as PDF"},
    {"m", "midi", "midi full filename", "Save a MIDI file"},
    {"d", "pvxd", "pvxd full filename", "Save a Partivox data file"},
    {"c", "spectrogram", "Spectrogram full filename", "Save the spectrogram CSV file"},
    {"a", "headless", "", "Headless (No GUI)"},
    {"n", "noNotes", "", "Don't find notes"},
    {"l", "getAudioLength", "", "Print the audio length in milliseconds and exit"},
    {"s", "start", "start-time", "The audio time in milliseconds to begin processing"},
    {"e", "end", "end-time", "The audio time in milliseconds to end processing"},
    {"j", "lowestKey", "lowest key", "The lowest note in a custom range for sheet music (1-88)"},
    {"k", "highestKey", "highest key", "The highest note in a custom range for sheet music (1-88)"},
    {"r", "removeOutside", "", "Remove notes outside the custom range for sheet music"},
    {"o", "moveToInside", "", "Move notes outside the custom range into range for sheet music"},
    {"b", "bassClefOnly", "", "Only use the bass clef for sheet music"},
    {"t", "trebleClefOnly", "", "Only use the treble clef for sheet music"},
    {"z", "threads", "Number of threads to use", "Set threads/processor cores"},
};

// A value that is not a whole 32-bit number counts as 0.
int Number(const QCommandLineParser& parser, const QString& name) {
  bool ok = false;
  // Base 10 is fixed, so "0x10", "1.5", an empty text and "3000000000" (past 32 bits) all give 0.
  // For a key that 0 is then refused as out of range; for a time it means no limit was set.
  const int value = parser.value(name).toInt(&ok, 10);
  return ok ? value : 0;
}

void PrintLine(const std::string& text) { std::cout << text << std::endl; }

// A worker count as the preference takes it: any positive whole number, one above the
// machine's cores (however many digits it has) counting as the cores. False for anything else.
// Read without a regular expression, whose compilation wants memory: short of it, "1" would
// read as no whole number.
bool ReadThreadCount(const QString& text, int32_t* count) {
  // The empty test is needed because all_of is true for no characters. Checking each character
  // also refuses "+4" and " 4", which Qt's own conversion would accept.
  const bool digits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
  });
  // On every false return `*count` is left as it was; MostThreads and StartJobThreads rely on this
  // to keep their default.
  if (!digits) return false;
  bool fits = false;
  // Only digits are left by now, so a failed conversion can only mean a number too large for 64
  // bits. That case must not be taken for the zero refused below, hence the test of `fits` beside
  // it.
  const qulonglong value = text.toULongLong(&fits);
  if (fits && value == 0) return false;
  // Values past the signed range are held to its maximum before the cast, which could otherwise
  // turn them negative. "99999999999999999999" does not fit and "10000000000000000000" fits only
  // unsigned; both are passed on as this maximum.
  const long long most = std::numeric_limits<long long>::max();
  *count = Preferences::MachineThreadCount(fits && value <= qulonglong(most) ? (long long)value : most);
  return true;
}

// The outputs in the order of the options' help; the spectrogram takes the name it will be
// written under.
std::vector<NamedOutput> NamedOutputs(const TranscriptionJob& job) {
  const auto& paths = job.output_paths;
  const QString csv = SpectrogramCsvPath(paths[TranscriptionJob::kSlotCsv]);
  return {{paths[TranscriptionJob::kSlotMusicXml], false},
          {paths[TranscriptionJob::kSlotPdf], false, kPdfScratchSuffixBytes},
          {paths[TranscriptionJob::kSlotMidi], false},
          {paths[TranscriptionJob::kSlotProject], true},
          {csv, false}};
}

}  // namespace

int32_t MostThreads(const QCommandLineParser& parser) {
  int32_t threads = Preferences::MachineThreadCount(std::numeric_limits<long long>::max());
  // The result can be ignored: a text that is no thread count leaves the machine's count in place.
  // The refusal itself is left to MakeStartJob.
  if (parser.isSet(QStringLiteral("threads")))
    ReadThreadCount(parser.value(QStringLiteral("threads")), &threads);
  return threads;
}

int32_t StartJobThreads(const QCommandLineParser& parser, int32_t preferred) {
  int32_t threads = preferred;
  if (parser.isSet(QStringLiteral("threads")))
    ReadThreadCount(parser.value(QStringLiteral("threads")), &threads);
  return threads;
}

void DeclareCommandLine(QCommandLineParser& parser) {
  parser.setApplicationDescription(QStringLiteral("Partivox command line"));
  // Help and version take their own names (h, help, v, version), so no row of the table may use
  // them.
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("source"),
                               QStringLiteral("Source file (mp3, wav, pvxd, etc.)"), QString());
  QList<QCommandLineOption> options;
  for (const OptionRow& row : kOptions) {
    // Both names belong to one option, so asking for "z" or "threads" gives the same answer. An
    // empty value name makes Qt treat the option as a flag that takes no argument.
    options.append(QCommandLineOption(
        QStringList{QString::fromLatin1(row.short_name), QString::fromLatin1(row.long_name)},
        QString::fromLatin1(row.description), QString::fromLatin1(row.value_name)));
  }
  parser.addOptions(options);
}

QString OutputNameNotAsGiven(const QCommandLineParser& parser, const QList<QByteArray>& given) {
  QStringList paths;
  // Same order as NamedOutputs. An option that was not given adds an empty text, so each position
  // keeps its meaning.
  for (const char* option : {"x", "p", "m", "d", "c"}) paths << parser.value(QString::fromLatin1(option));
  return OutputNameNotAsGiven(paths, given);
}

StartJobResult MakeStartJob(const QCommandLineParser& parser, bool windowless, JobManager& job_manager,
                  std::shared_ptr<TranscriptionJob>* start_job) {
  const QStringList positional = parser.positionalArguments();
  // With a window this returns kStart without setting `*start_job`, so kStart alone does not tell
  // the caller that there is a job.
  if (positional.isEmpty()) return windowless ? StartJobResult::kNoSource : StartJobResult::kStart;

  auto job = job_manager.CreateJob();
  job->whole_song = true;
  job->freq_resolution = 4.0;
  job->output_paths[TranscriptionJob::kSlotMusicXml] = parser.value(QStringLiteral("x"));
  job->output_paths[TranscriptionJob::kSlotCsv] = parser.value(QStringLiteral("c"));
  job->output_paths[TranscriptionJob::kSlotProject] = parser.value(QStringLiteral("d"));
  job->output_paths[TranscriptionJob::kSlotMidi] = parser.value(QStringLiteral("m"));
  job->output_paths[TranscriptionJob::kSlotPdf] = parser.value(QStringLiteral("p"));
  // Asking for the length does not cut the reading short: a bad key range or thread count given
  // with it is still refused.
  if (parser.isSet(QStringLiteral("l"))) {
    job->print_audio_length = true;
    job->quit_when_done = true;
  }
  // Milliseconds become seconds, so "-s 1500" gives 1.5.
  if (parser.isSet(QStringLiteral("s"))) job->start_time = Number(parser, QStringLiteral("s")) / 1000.0;
  if (parser.isSet(QStringLiteral("e"))) job->stop_time = Number(parser, QStringLiteral("e")) / 1000.0;
  // Goes by the values, not by the options being present: "-s 0" alone, or a time that does not
  // read, still leaves the whole song selected.
  if (job->start_time != 0 || job->stop_time != 0) job->whole_song = false;

  SheetOverrides& overrides = job->sheet_overrides;
  bool range_error = false, octave_error = false;
  // Less one in 64 bits, so that no 32-bit value overflows, then held to one key past either
  // end: out of the keys all the same, and the distance of two stays within an int.
  auto key_index = [&parser](const char* name) {
    // Keys are counted from 1 on the command line and from 0 in the job: 1 becomes 0 and 88
    // becomes 87. Both 0 and unreadable text become -1, and 89 or more becomes 88, which
    // out_of_keys rejects.
    return int(std::clamp<std::int64_t>(std::int64_t(Number(parser, QString::fromLatin1(name))) - 1, -1, 88));
  };
  auto out_of_keys = [](int index) { return index < 0 || index > 87; };
  if (parser.isSet(QStringLiteral("j"))) {
    overrides.lowest_note_idx.push_back(key_index("j"));
    range_error = range_error || out_of_keys(overrides.lowest_note_idx.back());
  }
  if (parser.isSet(QStringLiteral("k"))) {
    const int highest = key_index("k");
    overrides.highest_note_idx.push_back(highest);
    range_error = range_error || out_of_keys(highest);
    // Counts the keys with both ends included, so an octave is 12 keys: 40 to 51 gives 50 - 39 + 1
    // = 12 and passes, 40 to 50 gives 11 and is refused. A highest key below the lowest fails here
    // too. Needs the lowest key read first.
    if (!overrides.lowest_note_idx.empty() && highest - overrides.lowest_note_idx.back() + 1 < 12) {
      octave_error = true;
    }
  }
  if (parser.isSet(QStringLiteral("r"))) overrides.remove_notes_outside_range.push_back(true);
  if (parser.isSet(QStringLiteral("o"))) overrides.remove_notes_outside_range.push_back(false);
  // The start key is put just outside the keys 0 to 87: at 88 no key reaches the treble clef, at
  // -1 every key lies above the start. When both options are given, the bass clef wins.
  if (parser.isSet(QStringLiteral("b"))) {
    overrides.treble_clef_start_key_idx.push_back(88);
  } else if (parser.isSet(QStringLiteral("t"))) {
    overrides.treble_clef_start_key_idx.push_back(-1);
  }
  bool thread_error = false;
  if (parser.isSet(QStringLiteral("threads"))) {
    thread_error = !ReadThreadCount(parser.value(QStringLiteral("threads")), &job->thread_count);
  }
  // The errors are reported only now, and just the first in this order. "-j 0 -k 5" sets both key
  // errors (-1 and 4 are 6 keys apart by the count above) but prints only the range message.
  if (range_error) {
    PrintLine("Error: the lowest and highest notes must be between 1 and 88.");
    return StartJobResult::kRefused;
  }
  if (octave_error) {
    PrintLine("Error: the lowest and highest notes cannot be less than an octave apart.");
    return StartJobResult::kRefused;
  }
  if (thread_error) {
    PrintLine(QString::fromStdString(job->strings->COMMAND_LINE_BAD_THREAD_COUNT)
                  .arg(parser.value(QStringLiteral("threads")))
                  .toStdString());
    return StartJobResult::kRefused;
  }

  const auto& paths = job->output_paths;
  // The spectrogram is left out because it does not count as an output of notes: "-c out.csv
  // song.mp3" leaves find_notes false, while a bare "song.mp3" with no options sets it.
  const bool note_output = !paths[TranscriptionJob::kSlotMusicXml].isEmpty() ||
                           !paths[TranscriptionJob::kSlotProject].isEmpty() ||
                           !paths[TranscriptionJob::kSlotMidi].isEmpty() ||
                           !paths[TranscriptionJob::kSlotPdf].isEmpty();
  job->find_notes = note_output || parser.optionNames().isEmpty();
  // Comes after the line above so that this option wins even when a note output is named.
  if (parser.isSet(QStringLiteral("n"))) job->find_notes = false;

  const QFileInfo input(positional.first());
  job->input_filename = input.absoluteFilePath();
  // A missing input is only a warning here; the job is still made and returned.
  if (!input.exists()) PrintLine("Warning: could not find input file " + job->input_filename.toStdString());
  // Needs the input name and all the output paths already in the job, since they are compared with
  // one another.
  const QString conflict = OutputPathConflict(job->input_filename, NamedOutputs(*job));
  if (!conflict.isEmpty()) {
    PrintLine(conflict.toStdString());
    return StartJobResult::kRefused;
  }

  // Unlike note_output, this counts the spectrogram too. A job in a window with no output named
  // stays open unless the audio length was asked for.
  bool any_output = false;
  for (const QString& p : paths) any_output = any_output || !p.isEmpty();
  if (any_output || windowless) job->quit_when_done = true;
  *start_job = job;
  return StartJobResult::kStart;
}
