#pragma once
// The command line: one positional source file, help, version and seventeen options, read
// into the start job. Split from the start-up object so the reading can be tested on
// parsed argument lists without ending the process.
#include <QByteArray>
#include <QCommandLineParser>
#include <QList>
#include <cstdint>
#include <memory>

class JobManager;
class TranscriptionJob;

// Declares the description, help, version, the positional "source" and the options.
void DeclareCommandLine(QCommandLineParser& parser);

// The most worker threads a run of the parsed command line may have: the count it names,
// else as many as the machine has (the preferences' count, read later, is at most that).
int32_t MostThreads(const QCommandLineParser& parser);

// The worker threads the start job will have: the count the command line names, else (or
// when it names none that reads) `preferred`, the preferences' count.
int32_t StartJobThreads(const QCommandLineParser& parser, int32_t preferred);

enum class StartJobResult {
  kStart,     // the start job is made (or, with a window, none is needed)
  kNoSource,  // no source in a run without a window: nothing to do
  kRefused,   // a rejected key range or thread count; its message is printed
};

// The line to print when an output name of the parsed command line is not the bytes given
// for it in `given` (the arguments as the system passed them), or the empty text.
QString OutputNameNotAsGiven(const QCommandLineParser& parser, const QList<QByteArray>& given);

// Turns a parsed command line into the start job. `windowless` is true when no window will
// show the job.
StartJobResult MakeStartJob(const QCommandLineParser& parser, bool windowless, JobManager& job_manager,
                  std::shared_ptr<TranscriptionJob>* start_job);
