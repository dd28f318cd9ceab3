#pragma once
// The command line: one positional source file, help, version and seventeen options, read
// into the start job. Split from the start-up object so the reading can be tested on
// parsed argument lists without ending the process.
#include <QCommandLineParser>
#include <memory>

class JobManager;
class TranscriptionJob;

// Declares the description, help, version, the positional "source" and the options.
void DeclareCommandLine(QCommandLineParser& parser);

// Turns a parsed command line into the start job. Returns false when the program is to end
// at once: no source in a run without a window, or a rejected key range (its message is
// printed). `windowless` is true when no window will show the job.
bool MakeStartJob(const QCommandLineParser& parser, bool windowless, JobManager& job_manager,
                  std::shared_ptr<TranscriptionJob>* start_job);
